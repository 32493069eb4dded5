#!/usr/bin/env bash
# The web budgets: builds the page and the minimal floor page with the web
# preset, then measures both in headless Chromium (bench/web-minimal/measure.mjs).
# ZORV_WEB_SECONDS and ZORV_WEB_AUDIO_SECONDS shorten the runs for a quick look.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --workflow --preset web >/dev/null
exec node bench/web-minimal/measure.mjs
