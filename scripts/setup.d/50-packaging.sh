# Sourced by scripts/setup. The install and package checks (app_install, app_package): curl for
# their downloads, dpkg-shlibdeps and file for the Debian package CPack builds, the validators
# of its desktop entry and AppStream metainfo, lintian, and help2man for the manual page of
# tavrinel-cli.
for p in dpkg-dev file desktop-file-utils appstream util-linux curl lintian help2man; do
    want_pkg "$p"
done
