#!/usr/bin/env bash
# The Debian package that step 50 built, as a player gets it: installed,
# exactly its files in place, played through the release build's real-window
# test as /usr/games/phloxen-zorv, and purged without a trace. Installs and
# purges system-wide: as root, or through sudo.
set -euo pipefail
cd "$(dirname "$0")/../.."

started=$(date +%s)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
package=phloxen-zorv
deb=${package}_1.0.0-1_$(dpkg --print-architecture).deb
e2e=build/release/tests/e2e/zorv-e2e
for needed in "build/deb/$deb" "$e2e"; do
    [ -f "$needed" ] || { echo "deb: no $needed (scripts/ci.d/50-deb.sh and 50-release.sh make it)"; exit 1; }
done

work=$(mktemp -d)
# apt reads the .deb as its own unprivileged user.
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
cp "build/deb/$deb" "$work/"

# A package left from an earlier run would be kept by apt as "newest already".
if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
    "${sudo[@]}" apt-get purge -y -qq "$package" >/dev/null
fi
(cd "$work" && "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "./$deb" >"$work/apt.log" 2>&1) ||
    { cat "$work/apt.log"; echo "deb: apt-get cannot install $deb"; exit 1; }
echo "deb: installed, $(dpkg-query -W -f='${Installed-Size}' "$package") KiB"

# Exactly the game and what a desktop needs of it: no test programs, no tools.
id=org.phloxenzorv.PhloxenZorv
expected="/usr/games/$package
/usr/share/applications/$id.desktop
/usr/share/doc/$package/changelog.Debian.gz
/usr/share/doc/$package/copyright
/usr/share/icons/hicolor/32x32/apps/$id.png
/usr/share/icons/hicolor/64x64/apps/$id.png
/usr/share/lintian/overrides/$package
/usr/share/man/man6/$package.6.gz
/usr/share/metainfo/$id.metainfo.xml"
dpkg -L "$package" >"$work/installed.list"
shipped=$(while read -r p; do [ -d "$p" ] || echo "$p"; done <"$work/installed.list" | sort)
[ "$shipped" = "$expected" ] ||
    { echo "deb: the package ships other files than expected:"; diff <(echo "$expected") <(echo "$shipped"); exit 1; }

# The release build's real-window test, playing the installed game. Full
# screen on screens of three sizes is the same code as in the release build's
# run of the test, which plays it; here the game as installed.
"$e2e" "/usr/games/$package" --gtest_filter='-Screens/FullScreen.*'

"${sudo[@]}" apt-get purge -y -qq "$package" >/dev/null
status=0
while read -r p; do
    if [ "$p" = /. ]; then
        continue
    elif [ -d "$p" ]; then
        # A folder may stay when another package owns it too.
        [ ! -e "$p" ] || dpkg-query -S "$p" >/dev/null 2>&1 ||
            { echo "deb: left behind after purge: $p/"; status=1; }
    elif [ -e "$p" ] || [ -L "$p" ]; then
        echo "deb: left behind after purge: $p"
        status=1
    fi
done <"$work/installed.list"
[ $status -eq 0 ] || exit 1
echo "deb: purged, none of its files left; the step took $(($(date +%s) - started)) s"
