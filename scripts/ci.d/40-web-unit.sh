#!/usr/bin/env bash
# The unit tests of the platform-free folders built with emscripten and run
# under node: the same core on a 32-bit wasm target must pass the same tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --workflow --preset web-tests
