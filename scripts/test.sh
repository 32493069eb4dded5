#!/usr/bin/env bash
# The one test command: installs what is missing, checks the sources, and runs
# the steps of scripts/ci.d/ in name order: the web page; the fuzzing, the
# Windows build and other checks; the sanitizer and release builds with their
# tests and the Debian package; last the tests that keep real time (the real
# windows and the sound, on Linux and under Wine) and the soak.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/check-sources.sh
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# Steps of one number run side by side, each one's output shown whole once all
# of them have ended, a failed one's last, so that the end of the output says
# what failed; the next number waits for all of them. Those of 40 and 50 keep
# the cores busy; those of 60 keep real time and a few cores at most, so they
# share the machine with nothing busier than each other.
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

echo "== done in ${SECONDS} s"
