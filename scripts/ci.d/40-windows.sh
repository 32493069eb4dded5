#!/usr/bin/env bash
# The Windows build: builds it with the windows preset (SDL for Windows
# included) and runs the core's unit tests, the replays and the digests under
# Wine against the same expected files as Linux; checks that the zip holds
# exactly the game, SDL's DLL, both licences and the README, within its
# budget, that the game imports nothing beside SDL's DLL that Windows lacks,
# and that a second build from a clean copy of the sources, in another
# folder and time zone, gives the same zip byte for byte.
set -euo pipefail
cd "$(dirname "$0")/../.."

# The second build: the same sources (as they stand, committed or not) in a
# folder of another name and another time zone, SDL downloaded and built
# afresh, the zip alone. It runs beside the first, whose SDL configure and
# tests leave most cores idle.
work=$(mktemp -d)
trap 'wait; rm -rf "$work"' EXIT
copy=$work/sources
mkdir -p "$copy"
git ls-files -co --exclude-standard -z | tar --null -T - -cf - | tar -xf - -C "$copy"
(
    cd "$copy"
    export TZ=Pacific/Kiritimati
    cmake --preset windows -DBUILD_TESTING=OFF
    cmake --build --preset windows --target windows-zip
    # The icon's Wine server, before its prefix goes.
    WINEPREFIX=$PWD/build/windows/wine-tools wineserver -w
) >"$work/second.log" 2>&1 &
second=$!

cmake --workflow --preset windows

zip=build/windows/phloxen-zorv-windows.zip
expected="COPYING-SDL.txt LICENSE.txt README.txt SDL.dll phloxen-zorv.exe"
listed=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
if [ "$listed" != "$expected" ]; then
    echo "windows: the zip holds '$listed', not '$expected'"
    exit 1
fi
budget=$((2 * 1024 * 1024))
bytes=$(wc -c <"$zip")
echo "windows: the zip = $bytes bytes (budget $budget)"
[ "$bytes" -le "$budget" ] || { echo "windows: the zip is over its budget"; exit 1; }

python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work/zip"
# What Windows itself has, of what the game and SDL import; anything else
# (libstdc++, libgcc, winpthread) would be missing on a player's machine.
windows_dlls=" advapi32.dll gdi32.dll kernel32.dll msvcrt.dll user32.dll winmm.dll "
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'; }
for file in phloxen-zorv.exe SDL.dll; do
    allowed=$windows_dlls
    [ "$file" = SDL.dll ] || allowed="$allowed sdl.dll "
    for dll in $(imports "$work/zip/$file"); do
        case "$allowed" in
        *" $dll "*) ;;
        *) echo "windows: $file imports $dll, which Windows lacks"; exit 1 ;;
        esac
    done
    echo "windows: $file imports $(imports "$work/zip/$file" | tr '\n' ' ')"
done

wait "$second" || { tail -30 "$work/second.log"; echo "windows: the second build failed"; exit 1; }
zip=build/windows/phloxen-zorv-windows.zip
cmp "$zip" "$copy/$zip" || { echo "windows: two builds of the zip differ"; exit 1; }
echo "windows: the zip, built twice from clean sources alike, holds the game"
