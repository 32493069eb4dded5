#!/usr/bin/env bash
# The web play command: installs what is missing, builds the page and serves
# build/web/site/ on 127.0.0.1, from port 8000 or the first free one after
# it, printing the address to open in a browser.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)" >/dev/null
exec node scripts/serve-web.mjs build/web/site 8000
