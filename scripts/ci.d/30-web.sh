#!/usr/bin/env bash
# The web page: builds it with the web preset, checks that the site holds
# the page, its code and its fit, its favicon, its app manifest and icons
# and its service worker and nothing else, within the download budget, that
# the portal's zip builds byte for byte the same twice and holds exactly the
# site, and runs the browser test: every case in Chromium, Firefox ESR and
# WebKitGTK.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --workflow --preset web

site=build/web/site
expected="favicon.svg fit.js icon-192.png icon-512.png index.html manifest.webmanifest phloxen-zorv.js phloxen-zorv.wasm service-worker.js synth-worklet.js synth.wasm"
found=$(cd "$site" && ls -A | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$found" != "$expected" ]; then
    echo "web: the site holds '$found', not '$expected'"
    exit 1
fi
# Everything a first visit downloads: every file of the site, the service
# worker storing them all.
budget=$((256 * 1024))
bytes=0
for file in "$site"/*; do
    size=$(wc -c <"$file")
    echo "web: $(basename "$file") $size bytes"
    bytes=$((bytes + size))
done
echo "web: the site = $bytes bytes (budget $budget)"
[ "$bytes" -le "$budget" ] || { echo "web: over the download budget"; exit 1; }
# What the game itself loads to play and sound: the page, its code and its
# fit, and the audio worklet's.
budget=$((200 * 1024))
bytes=$(cd "$site" && cat index.html fit.js phloxen-zorv.js phloxen-zorv.wasm synth-worklet.js synth.wasm | wc -c)
echo "web: the page, its code and the worklet's = $bytes bytes (budget $budget)"
[ "$bytes" -le "$budget" ] || { echo "web: the game's code is over its budget"; exit 1; }

# The zip again, after the site's files have new times and in another time
# zone: neither may show in it.
zip=build/web/phloxen-zorv-web.zip
first=$(mktemp)
trap 'rm -f "$first"' EXIT
cp "$zip" "$first"
touch "$site"/*
TZ=Pacific/Kiritimati cmake --build --preset web --target web-zip >/dev/null
cmp "$first" "$zip" || { echo "web: two builds of the zip differ"; exit 1; }
listed=$(python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip")
if [ "$listed" != "$expected" ]; then
    echo "web: the zip holds '$listed', not '$expected'"
    exit 1
fi
echo "web: the zip, $(wc -c <"$zip") bytes, built twice alike, holds the site"

# Each browser file (an engine's cases of one concern) keeps a browser, its
# sound server and the test on about half a core, much of it waiting on the
# driver: ten side by side keep four or five cores busy on a machine of 15.
# Two files for every three cores, so that no browser's audio thread starves:
# WebKit's sound drops what its audio thread is late with, which began here
# with fifteen at once beside a loaded machine's other work.
files=$(( $(nproc) * 2 / 3 ))
[ "$files" -ge 1 ] || files=1
node --test --test-concurrency="$files" tests/web/
