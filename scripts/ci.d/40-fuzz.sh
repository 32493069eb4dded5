#!/usr/bin/env bash
# The keyboard fuzz target for a bounded time under the address and
# undefined-behaviour sanitizers. It fuzzes a copy of the corpus, so the
# repository stays as it is; a crash, a hang, a leak or a sanitizer report
# fails the step and leaves the input that caused it in build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

cmake --preset fuzz
cmake --build --preset fuzz

seconds="${ZORV_FUZZ_SECONDS:-60}"
# A few fuzzing processes side by side; each input takes milliseconds of
# drawing under the sanitizers, so more processes find more in the same time.
cores=$(nproc)
jobs=$((cores > 4 ? 4 : cores))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/findings"
cp tests/fuzz/corpus/* "$work/corpus/"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
build/fuzz/tests/fuzz/zorv-fuzz-input -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -fork="$jobs" -print_final_stats=1 -artifact_prefix="$work/findings/" \
    "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?
grep -E '^#[0-9]+:' "$work/fuzz.log" | tail -n 1 || true
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/findings")" ]; then
    tail -n 60 "$work/fuzz.log"
    mkdir -p build/fuzz/findings
    cp "$work"/findings/* build/fuzz/findings/ 2>/dev/null || true
    echo "fuzz: the target failed (status $status); inputs kept in build/fuzz/findings/:"
    ls build/fuzz/findings/
    echo "replay one with: build/fuzz/tests/fuzz/zorv-fuzz-input FILE"
    exit 1
fi
echo "fuzz: no crash, hang, leak or sanitizer report in ${seconds} s"
