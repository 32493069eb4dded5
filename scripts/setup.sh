#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing the game need,
# and only those that are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
    cmake g++ pkg-config
    libsdl1.2-compat-dev
    libgtest-dev libbenchmark-dev libpng-dev
    clang-format clang libclang-rt-14-dev
    xvfb xdotool x11-apps x11-utils openbox
    desktop-file-utils appstream time
    emscripten chromium
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$p")
done

# The browser test's npm packages, exactly as the lockfile names them; they
# bring no browser (the test drives Debian's chromium).
(
    cd "$(dirname "$0")/.."
    if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
        echo "setup: npm ci"
        npm ci --no-audit --no-fund --loglevel=error
    fi
)

[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
