#!/usr/bin/env bash
# The one play command: installs what is missing, builds the release game and
# starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target phloxen-zorv -j "$(nproc)" >/dev/null
exec build/release/phloxen-zorv "$@"
