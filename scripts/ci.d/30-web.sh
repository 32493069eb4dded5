#!/usr/bin/env bash
# The web page: builds it with the web preset, checks that the site holds
# the page, its code and its favicon and nothing else, within the download
# budget, and runs the browser test in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --workflow --preset web

site=build/web/site
expected="favicon.svg index.html phloxen-zorv.js phloxen-zorv.wasm synth-worklet.js synth.wasm"
found=$(cd "$site" && ls -A | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$found" != "$expected" ]; then
    echo "web: the site holds '$found', not '$expected'"
    exit 1
fi
# The page, its script and its module, and the audio worklet's script and
# module, as a player downloads them.
budget=$((200 * 1024))
bytes=$(cd "$site" && cat index.html phloxen-zorv.js phloxen-zorv.wasm synth-worklet.js synth.wasm | wc -c)
echo "web: the page, its code and the worklet's = $bytes bytes (budget $budget)"
[ "$bytes" -le "$budget" ] || { echo "web: over the download budget"; exit 1; }

node --test tests/web/
