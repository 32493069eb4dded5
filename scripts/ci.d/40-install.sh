#!/usr/bin/env bash
# Installs the release game into a throw-away prefix and checks what a desktop
# finds there: every file in its place, the menu entry naming the installed
# executable and icon, and the entry and the metadata passing their validators.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/install-check
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DBUILD_TESTING=OFF -DZORV_BENCHMARKS=OFF >/dev/null
cmake --build "$build" >/dev/null

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

id=org.phloxenzorv.PhloxenZorv
desktop=share/applications/$id.desktop
metainfo=share/metainfo/$id.metainfo.xml
expected=(
    bin/phloxen-zorv
    "$desktop"
    "$metainfo"
    share/man/man6/phloxen-zorv.6
    share/icons/hicolor/32x32/apps/$id.png
    share/icons/hicolor/64x64/apps/$id.png
)
status=0
for f in "${expected[@]}"; do
    if [ ! -s "$prefix/$f" ]; then
        echo "install: missing $f"
        status=1
    fi
done
[ -x "$prefix/bin/phloxen-zorv" ] || { echo "install: bin/phloxen-zorv is not executable"; status=1; }
[ $status -eq 0 ] || exit $status

# The entry must start what was installed and show the icon that was drawn.
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$prefix/$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$prefix/$desktop")
[ -x "$prefix/bin/$exec_name" ] || { echo "install: Exec=$exec_name is not in bin/"; status=1; }
ls "$prefix"/share/icons/hicolor/*/apps/"$icon_name".png >/dev/null 2>&1 ||
    { echo "install: no hicolor icon named Icon=$icon_name"; status=1; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/$metainfo" ||
    { echo "install: the metainfo does not launch $id.desktop"; status=1; }

desktop-file-validate "$prefix/$desktop" || status=1
appstreamcli validate --no-net "$prefix/$metainfo" || status=1
[ $status -eq 0 ] && echo "install: every file in place, desktop entry and metainfo valid"
exit $status
