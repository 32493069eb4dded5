#!/usr/bin/env bash
# The Debian package as a player gets it: built twice from clean copies of the
# tree (the second later, elsewhere and without its tests) with lintian
# passing and both builds byte-identical. The game's package is kept in
# build/deb/ for step 60, which installs and plays it.
set -euo pipefail
cd "$(dirname "$0")/../.."

started=$(date +%s)
package=phloxen-zorv
deb=${package}_1.0.0-1_$(dpkg --print-architecture).deb

rm -rf build/deb
mkdir -p build/deb
work=$(mktemp -d)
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

cp "$first/$deb" build/deb/
echo "deb: build/deb/$deb kept; the step took $(($(date +%s) - started)) s"
