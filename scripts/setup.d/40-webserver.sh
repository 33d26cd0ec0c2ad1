# Sourced by scripts/setup. The firmware web server (webserver/) runs on node.js with the
# packages pinned in webserver/package-lock.json; the build links the system's node beside it.
want_pkg nodejs
command -v npm >/dev/null 2>&1 || want_pkg npm

# npm ci when node_modules is missing or was installed from another lock file.
post_install_webserver() {
    local web="$1/webserver"
    [ -f "$web/package-lock.json" ] || return 0
    local mark="$web/node_modules/.tavrinel-lock.sha256"
    local sum
    sum="$(sha256sum "$web/package-lock.json" | cut -d' ' -f1)"
    if [ -f "$mark" ] && [ "$(cat "$mark")" = "$sum" ] && [ -f "$web/node_modules/forever/bin/forever" ]; then
        return 0
    fi
    echo "setup: npm ci in $web"
    (cd "$web" && npm ci --omit=dev --no-audit --no-fund --loglevel=error)
    echo "$sum" > "$mark"
}
