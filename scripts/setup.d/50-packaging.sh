# Sourced by scripts/setup. The install check (app_install): dpkg-shlibdeps and file for the
# Debian package CPack builds, and the validators of its desktop entry and AppStream metainfo.
for p in dpkg-dev file desktop-file-utils appstream util-linux; do
    want_pkg "$p"
done
