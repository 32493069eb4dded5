#!/usr/bin/env bash
# The one test command: installs what is missing, checks the sources, builds
# and tests the sanitizer build and then the release build (whose CTest
# summary closes the output).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/check-sources.sh
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# Further checks of their own (thread sanitizer, fuzzing, ...), in name order.
for step in scripts/ci.d/*.sh; do
    [ -e "$step" ] || continue
    echo "== ${step}"
    bash "$step"
done

echo "== sanitizer build"
cmake --workflow --preset sanitize
echo "== release build"
cmake --workflow --preset release
# The Windows game of the Windows build above, under Wine; the release
# build's real-window and sound programs drive it.
echo "== the Windows game under Wine"
ctest --preset wine
