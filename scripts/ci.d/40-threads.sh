#!/usr/bin/env bash
# The real audio thread against the game thread, under the thread sanitizer.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --workflow --preset tsan
