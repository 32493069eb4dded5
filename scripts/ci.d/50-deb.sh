#!/usr/bin/env bash
# The Debian package as a player gets it: built twice from clean copies of the
# tree (the second later, elsewhere and without its tests) with lintian passing and both builds
# byte-identical, then installed, played through the
# real-window test as /usr/games/phloxen-zorv, and purged without a trace.
# Installs and purges system-wide: as root, or through sudo.
set -euo pipefail
cd "$(dirname "$0")/../.."

started=$(date +%s)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
package=phloxen-zorv
deb=${package}_1.0.0-1_$(dpkg --print-architecture).deb

work=$(mktemp -d)
# apt reads the .deb as its own unprivileged user.
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT

# The working files, tracked or new but not ignored, as a fresh checkout of
# them would hold them.
copy_tree() {
    mkdir -p "$1/$package"
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
        tar --null -T - -cf - | tar -C "$1/$package" -xf -
}

# Builds in the copy in $1 with the build options in $2; the rest of the
# arguments are set in its environment.
build_package() {
    local folder=$1 options=$2
    shift 2
    (cd "$folder/$package" &&
        env "$@" DEB_BUILD_OPTIONS="$options parallel=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
            dpkg-buildpackage -us -uc -b >"$folder/build.log" 2>&1) ||
        { tail -n 60 "$folder/build.log"; echo "deb: the package build in $folder failed"; exit 1; }
}

first=$work/first
second=$work/second-build-elsewhere
copy_tree "$first"
copy_tree "$second"
built=$(date +%s)
build_package "$first" ""
# Later, elsewhere, from files of another age, in another time zone, locale
# and umask, and without the tests (Debian's nocheck, which must not change
# what a package holds; the first build ran them): none of it may reach
# the package.
find "$second/$package" -exec touch {} +
(umask 0002 && build_package "$second" nocheck TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 \
    DEB_BUILD_PROFILES=nocheck)
echo "deb: built twice in $(($(date +%s) - built)) s"

lint=0
lintian --fail-on error,warning "$first"/*.changes >"$work/lintian.log" 2>&1 || lint=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ $lint -eq 0 ] || { echo "deb: lintian reports errors or warnings"; exit 1; }
echo "deb: lintian passes"

for f in "$first"/*.deb; do
    if ! cmp "$f" "$second/$(basename "$f")"; then
        echo "deb: $(basename "$f") differs between the two builds"
        # Where diffoscope is installed (Debian's diffoscope-minimal), it shows why.
        if command -v diffoscope >/dev/null; then
            diffoscope --text - "$f" "$second/$(basename "$f")" | head -n 200 || true
        fi
        exit 1
    fi
done
echo "deb: $(cd "$first" && ls ./*.deb | tr '\n' ' ')byte-identical in both builds"

# A package left from an earlier run would be kept by apt as "newest already".
if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
    "${sudo[@]}" apt-get purge -y -qq "$package" >/dev/null
fi
(cd "$first" && "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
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

# The real-window test from the ordinary build, playing the installed game.
cmake --preset release >/dev/null
cmake --build --preset release --target zorv-e2e >/dev/null
# Full screen on screens of three sizes is the same code as in the release
# build's run of the test, which plays it; here the game as installed.
build/release/tests/e2e/zorv-e2e "/usr/games/$package" --gtest_filter='-Screens/FullScreen.*'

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
