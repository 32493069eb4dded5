#!/usr/bin/env bash
# The release build and its tests, all but the real-window and sound tests,
# the soak and the Windows game's tests under Wine, which step 60 runs.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release
cmake --build --preset release
ctest --preset release-headless
