#!/usr/bin/env bash
# The sanitizer build (address and undefined behaviour) and its tests, all
# but the real-window and sound tests: those keep real time, so they run in
# step 60, apart from the busy builds and tests of this step.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize-headless
