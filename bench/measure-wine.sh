#!/usr/bin/env bash
# The Windows game's budgets under Wine, beside the minimal program
# (bench/minimal) built the same way and run under the same Wine:
#
#     bench/measure-wine.sh [WINDOWS_BUILD [RELEASE_BUILD]]
#
# WINDOWS_BUILD (build/windows) holds bin/phloxen-zorv.exe and
# bin/zorv-minimal.exe beside their DLL; RELEASE_BUILD
# (build/release) the real-window test program, which times the title. It
# measures
#   - the title on screen within 1 s of the program's start, five times, in a
#     prefix already booted once (the first boot is a prefix's, not the
#     game's);
#   - frames a second and CPU in play against the minimal program, side by
#     side over the same seconds, by bench/measure-play.sh.
# Each program of the second runs in a prefix of its own, so that the CPU of
# its wineserver, which does part of Wine's work for it, counts as its own.
# The game's sound goes to /dev/null through SDL's disk driver at the pace
# of its device buffer, as the synthesiser runs on a desktop. Exits 1 if a
# budget is missed.
set -euo pipefail
cd "$(dirname "$0")/.."

windows=$(realpath "${1:-build/windows}")
release=${2:-build/release}
game=$windows/bin/phloxen-zorv.exe
minimal=$windows/bin/zorv-minimal.exe
e2e=$release/tests/e2e/zorv-e2e
for program in "$game" "$minimal" "$e2e"; do
    [ -f "$program" ] || { echo "measure-wine: no $program; build it first" >&2; exit 2; }
done

work=$(mktemp -d)
servers=()
cleanup() {
    local prefix
    for prefix in "$work"/prefix-*; do
        [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver --kill 2>/dev/null || true
    done
    local pid
    for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
# SDL's Windows start-up would send the pace report to a file beside the
# .exe rather than to stderr.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" SDL_STDIO_REDIRECT=0

ok=0
for name in game minimal; do
    tests/e2e/wine-prefix.sh "$work/prefix-$name"
done

if [ "${WINE_TITLE:-1}" != 0 ]; then
    echo "measure-wine: the title on screen after the start, five times"
    WINEPREFIX=$work/prefix-game "$e2e" "$game" --gtest_filter='*TitleIsUpWithinASecond*' \
        --gtest_repeat=5 >"$work/title.log" 2>&1 || ok=1
    grep -E '^title on screen' "$work/title.log" | sed 's/^/  /' || true
    if grep -qE '^\[  FAILED  \]' "$work/title.log"; then
        echo "  MISSED: a title later than 1 s, or a failure:"
        cat "$work/title.log"
    fi
fi

# A server for each prefix, for the rest of the run, whose CPU is its
# program's.
for name in game minimal; do
    WINEPREFIX=$work/prefix-$name wineserver --foreground --persistent &
    servers+=($!)
done
PLAY_GAME="env WINEPREFIX=$work/prefix-game wine $game" PLAY_GAME_HELPER=${servers[0]} \
    PLAY_MINIMAL="env WINEPREFIX=$work/prefix-minimal wine $minimal" \
    PLAY_MINIMAL_HELPER=${servers[1]} \
    PLAY_AUDIO="SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=23" \
    bench/measure-play.sh "$release" | tee "$work/play.txt" || ok=1
read -r frames ms < <(sed -nE 's/^game, whole run: ([0-9]+) frames and [0-9]+ ticks in ([0-9]+) ms.*/\1 \2/p' "$work/play.txt")
awk -v frames="$frames" -v ms="$ms" 'BEGIN {
    rate = frames * 1000 / ms
    good = rate >= 29 && rate <= 31.5
    printf "frames a second: %.2f (budget 29 to 31.5): %s\n", rate, (good ? "ok" : "MISSED")
    exit good ? 0 : 1
}' || ok=1
exit $ok
