#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing the game need,
# and only those that are missing. Uses sudo when not run as root.
set -euo pipefail

# Beside these, everything that building the game itself needs comes from
# debian/control below.
packages=(
    g++
    libbenchmark-dev
    clang-format clang libclang-rt-14-dev
    xvfb xdotool x11-apps x11-utils openbox
    desktop-file-utils appstream time
    emscripten googletest chromium firefox-esr webkit2gtk-driver
    pulseaudio pulseaudio-utils
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 dpkg-dev
)

# What building the Debian package needs is listed once, as debian/control's
# Build-Depends (without version bounds, build profiles or alternatives;
# debhelper-compat comes with debhelper), and lintian checks the package.
control="$(dirname "$0")/../debian/control"
if [ -f "$control" ]; then
    mapfile -t build_depends < <(
        sed -n '/^Build-Depends:/,/^[^ ]/{/^Build-Depends:/{s/^[^:]*://;p;d};/^ /p}' "$control" |
            tr ',' '\n' |
            sed -E 's/[[(<|].*//; s/^[[:space:]]+//; s/[[:space:]]+$//; s/^debhelper-compat$/debhelper/' |
            grep -v '^$')
    packages+=("${build_depends[@]}" lintian)
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The browser test's npm packages, exactly as the lockfile names them; they
# bring no browser (the test drives Debian's chromium, firefox-esr and
# WebKitGTK's MiniBrowser).
(
    cd "$(dirname "$0")/.."
    if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
        echo "setup: npm ci"
        npm ci --no-audit --no-fund --loglevel=error
    fi
)
