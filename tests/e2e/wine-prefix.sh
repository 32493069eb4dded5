#!/usr/bin/env bash
# A fresh Wine prefix for one run of the Windows game's tests, booted once
# (5 to 8 s) so that no case pays for it:
#
#     tests/e2e/wine-prefix.sh PREFIX
#
# Whatever PREFIX held is removed first. The prefix's sound goes to
# PulseAudio, the server each sound case starts: no other driver is tried,
# so a case without a server has no sound rather than another device. The
# prefix's own server runs in the foreground as our child and is ended by
# its id, after every Wine process it started.
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh PREFIX}
case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
for tool in wine wineserver; do
    command -v "$tool" >/dev/null ||
        { echo "wine-prefix: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Nothing to show: the first boot opens no window.
unset DISPLAY WAYLAND_DISPLAY
# From the prefix's folder, which Wine maps as a drive, before C: exists.
cd "$prefix"
wineserver --foreground --persistent &
server=$!
end() {
    wineserver --kill 2>/dev/null || true
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
}
trap end EXIT
started=$(date +%s%N)
wine wineboot --init 2>"$prefix/boot.log" || { cat "$prefix/boot.log" >&2; exit 1; }
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>>"$prefix/boot.log"
end
trap - EXIT
grep -q '"Audio"="pulse"' "$prefix/user.reg" ||
    { echo "wine-prefix: the prefix did not keep its sound driver" >&2; exit 1; }
echo "wine-prefix: $prefix booted in $((($(date +%s%N) - started) / 1000000)) ms"
