# Sourced by scripts/setup. The install check (app_install): curl for its downloads,
# dpkg-shlibdeps and file for the Debian package CPack builds, and the validators of its
# desktop entry and AppStream metainfo.
for p in dpkg-dev file desktop-file-utils appstream util-linux curl; do
    want_pkg "$p"
done
