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
# Steps of one number run side by side (the fuzzing minute keeps four cores
# busy, the Windows build, the wasm unit tests and the thread sanitizer most
# of the others), each one's output shown whole once all of them have ended,
# a failed one's last, so that the end of the output says what failed; the
# next number waits for all of them.
run_side_by_side() {
    local logs step passed=() failed=()
    logs=$(mktemp -d)
    declare -A pid
    for step in "$@"; do
        bash "$step" >"$logs/$(basename "$step").log" 2>&1 &
        pid[$step]=$!
    done
    for step in "$@"; do
        if wait "${pid[$step]}"; then passed+=("$step"); else failed+=("$step"); fi
    done
    for step in "${passed[@]}" "${failed[@]}"; do
        echo "== ${step} (at ${SECONDS} s)"
        cat "$logs/$(basename "$step").log"
    done
    rm -rf "$logs"
    [ ${#failed[@]} -eq 0 ] || { echo "== failed: ${failed[*]}"; return 1; }
}
for number in $(ls scripts/ci.d/ | sed -n 's/^\([0-9]*\)-.*\.sh$/\1/p' | sort -u); do
    steps=(scripts/ci.d/"$number"-*.sh)
    if [ ${#steps[@]} -eq 1 ]; then
        echo "== ${steps[0]} (at ${SECONDS} s)"
        bash "${steps[0]}"
    else
        run_side_by_side "${steps[@]}"
    fi
done

echo "== sanitizer build (at ${SECONDS} s)"
cmake --workflow --preset sanitize
echo "== release build (at ${SECONDS} s)"
cmake --preset release
cmake --build --preset release
ctest --preset release
# The Windows game of the Windows build above, under Wine; the release
# build's real-window and sound programs drive it. Beside it the release
# build's soak, a million ticks on one core, whose output follows.
echo "== the Windows game under Wine, and the soak beside it (at ${SECONDS} s)"
soak_log=$(mktemp)
ctest --preset soak >"$soak_log" 2>&1 &
soak=$!
ctest --preset wine
soak_status=0
wait "$soak" || soak_status=$?
cat "$soak_log"
rm -f "$soak_log"
[ "$soak_status" -eq 0 ] || { echo "== the soak failed"; exit 1; }
echo "== done in ${SECONDS} s"
