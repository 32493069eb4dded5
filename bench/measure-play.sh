#!/usr/bin/env bash
# The whole game's cost against the least a 640x480 software game can cost:
# CPU time (user + system) over 20 s of play under Xvfb, and peak resident
# memory, beside the minimal program (bench/minimal) that only writes every
# pixel and flips at 30 frames per second through the same SDL settings, both
# on this one display and over the very same seconds: measured one after the
# other, each program's CPU here drifted by a quarter or more from one 20 s
# to the next, and the ratio with it. The game's frames and ticks come from
# its pace report (PHLOXEN_ZORV_REPORT).
#
#     bench/measure-play.sh [BUILD_DIR]        (build/release when not given)
#
# BUILD_DIR must hold a Release build with the benchmarks (phloxen-zorv and
# bench/minimal/zorv-minimal). PLAY_SECONDS changes the 20 s. The game's sound
# goes to /dev/null through SDL's disk driver, so the synthesiser and SDL's
# audio thread run as they do on a desktop; PLAY_SOUND=0 measures it silent.
# Each program's CPU is read from /proc over the same stretch of steady running
# (from the key that starts the game, when the minimal program has long drawn
# its first frame), so start-up and shut-down are left out of the ratio;
# peak memory is that of the whole process. Exits 1 if a budget is missed.
#
# PLAY_FULLSCREEN=1 measures full screen on a 1920x1080 screen instead: the
# game switched to full screen with Return before play, against the minimal
# program writing every pixel of a full-screen mode of that size and flipping
# it. Each then has a screen of its own (a second Xvfb for the minimal
# program), as on a desktop, where one full-screen program hides the other.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
seconds=${PLAY_SECONDS:-20}
sound=${PLAY_SOUND:-1}
fullscreen=${PLAY_FULLSCREEN:-0}
screen=1280x1024
[ "$fullscreen" = 1 ] && screen=1920x1080
game=$build/phloxen-zorv
minimal=$build/bench/minimal/zorv-minimal
for program in "$game" "$minimal"; do
    if [ ! -x "$program" ]; then
        echo "measure-play: no $program; build it first:" >&2
        echo "  cmake --preset release && cmake --build --preset release" >&2
        exit 2
    fi
done
for tool in Xvfb openbox xdotool /usr/bin/time; do
    command -v "$tool" >/dev/null ||
        { echo "measure-play: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to fd 3; and
# a window manager, so that windows are mapped, focused and decorated as on a
# desktop, and full-screen requests are honoured. Sets started_display to
# the display's name.
start_display() {
    local name=$1
    Xvfb -screen 0 "${screen}x24" -nolisten tcp -displayfd 3 3>"$work/$name.display" >"$work/$name-xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/$name.display" ] && break; sleep 0.1; done
    [ -s "$work/$name.display" ] || { echo "measure-play: Xvfb did not start" >&2; cat "$work/$name-xvfb.log" >&2; exit 2; }
    started_display=":$(head -n1 "$work/$name.display")"
    DISPLAY=$started_display openbox >"$work/$name-openbox.log" 2>&1 &
    pids+=($!)
}
start_display game
display=$started_display
minimal_display=$display
minimal_args=($((seconds + 10)))
if [ "$fullscreen" = 1 ]; then
    start_display minimal
    minimal_display=$started_display
    minimal_args+=(full)
fi
export DISPLAY=$display
sleep 1

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# CPU time a thread has run so far, in nanoseconds: the first field of its
# schedstat. /proc's user and system times count in clock ticks (10 ms), a
# twentieth of what either program takes in 20 s.
thread_ns() {
    local stat
    read -r stat _ <"$1/schedstat"
    echo "$stat"
}

# The same for every thread of a process. Its threads live from start-up to
# the end, so none is lost in between.
cpu_ns() {
    local task sum=0
    for task in /proc/"$1"/task/*; do sum=$((sum + $(thread_ns "$task"))); done
    echo "$sum"
}

# The same for SDL's audio thread alone (0 while there is none), to tell the
# cost of sound apart from the rest.
audio_ns() {
    local task
    for task in /proc/"$1"/task/*; do
        case $(<"$task/comm") in SDLAudio*) thread_ns "$task"; return ;; esac
    done
    echo 0
}

# Runs a program under GNU time ("user system peak-KiB" in $work/NAME.time,
# its stderr in $work/NAME.err); sets runner to the time process and program
# to the measured program's pid.
start_measured() {
    local name=$1
    shift
    /usr/bin/time -f '%U %S %M' -o "$work/$name.time" "$@" 2>"$work/$name.err" &
    runner=$!
    pids+=("$runner")
    program=
    for _ in $(seq 50); do
        program=$(ps -o pid= --ppid "$runner" | tr -d ' ' | head -n1)
        [ -n "$program" ] && break
        sleep 0.1
    done
    [ -n "$program" ] || { echo "measure-play: $name did not start" >&2; exit 1; }
}

wait_measured() {
    local runner=$1 limit=$2
    for _ in $(seq $((limit * 10))); do
        kill -0 "$runner" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$runner" 2>/dev/null; then
        echo "measure-play: a program did not end in time" >&2
        exit 1
    fi
    wait "$runner" || { echo "measure-play: a program failed:" >&2; cat "$work"/*.err >&2; exit 1; }
}

find_window() {
    timeout 10 xdotool search --sync --name "$1" | head -n1
}

shown=window
[ "$fullscreen" = 1 ] && shown="full screen"
echo "measure-play: the minimal program on $minimal_display and the game on $DISPLAY, $screen, $shown, ${seconds} s of play"
# The minimal program runs on its own until well after the game's play ends.
DISPLAY=$minimal_display start_measured minimal "$minimal" "${minimal_args[@]}"
min_runner=$runner min_program=$program
DISPLAY=$minimal_display find_window '^zorv-minimal$' >/dev/null
audio=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null)
[ "$sound" = 0 ] && audio=(SDL_AUDIODRIVER=none)
start_measured game env PHLOXEN_ZORV_REPORT=1 "${audio[@]}" "$game"
game_runner=$runner game_program=$program
window=$(find_window '^Phloxen Zorv$')
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
if [ "$fullscreen" = 1 ]; then
    xdotool key Return
    sleep 1
fi
xdotool key x # any key but Esc, Return and M starts a game
game_from_ms=$(now_ms)
min_from=$(cpu_ns "$min_program")
game_from=$(cpu_ns "$game_program")
audio_from=$(audio_ns "$game_program")
play_end=$((game_from_ms + seconds * 1000))
# Hold the arrows in turn, now and then switching worlds, until time is up.
hold() {
    local key=$1 ms=$2 left
    left=$((play_end - $(now_ms)))
    [ "$left" -gt 0 ] || return 1
    [ "$ms" -lt "$left" ] || ms=$left
    xdotool keydown "$key"
    sleep "$(printf '0.%03d' "$ms")"
    xdotool keyup "$key"
}
keys=(Right Down Left Up Right Up Left Down)
turn=0
while true; do
    hold "${keys[$((turn % ${#keys[@]}))]}" 700 || break
    if [ $((turn % 5)) -eq 4 ]; then hold Tab 300 || break; fi
    turn=$((turn + 1))
done
game_to=$(cpu_ns "$game_program")
min_to=$(cpu_ns "$min_program")
audio_to=$(audio_ns "$game_program")
game_to_ms=$(now_ms)
# Esc leaves the game for the title, Esc on the title quits; in play a key is
# taken only every fourth tick, so the first one is given time.
xdotool key Escape
sleep 0.6
xdotool key Escape
wait_measured "$game_runner" 10
wait_measured "$min_runner" 20

read -r _ _ min_kib <"$work/minimal.time"
read -r _ _ game_kib <"$work/game.time"
report=$(grep -E '^phloxen-zorv: [0-9]+ frames, [0-9]+ ticks in [0-9]+ ms' "$work/game.err" || true)
[ -n "$report" ] || { echo "measure-play: the game wrote no pace report" >&2; cat "$work/game.err" >&2; exit 1; }
read -r frames ticks ms < <(sed -E 's/^phloxen-zorv: ([0-9]+) frames, ([0-9]+) ticks in ([0-9]+) ms.*/\1 \2 \3/' <<<"$report")

awk -v hz=1000000000 -v sound="$sound" -v full="$fullscreen" \
    -v mc=$((min_to - min_from)) -v mw=$((game_to_ms - game_from_ms)) -v mk="$min_kib" \
    -v gc=$((game_to - game_from)) -v gw=$((game_to_ms - game_from_ms)) -v gk="$game_kib" -v ac=$((audio_to - audio_from)) \
    -v frames="$frames" -v ticks="$ticks" -v ms="$ms" 'BEGIN {
    mcpu = mc / hz; gcpu = gc / hz
    mrate = mcpu / (mw / 1000); grate = gcpu / (gw / 1000)
    cpu_ratio = mrate > 0 ? grate / mrate : 99
    mem_ratio = gk / mk
    printf "%-30s %8s %8s %9s %9s\n", "", "CPU s", "over s", "% core", "peak MiB"
    printf "%-30s %8.2f %8.2f %9.1f %9.1f\n", full ? "minimal program, full screen" : "minimal program", mcpu, mw / 1000, 100 * mrate, mk / 1024
    printf "%-30s %8.2f %8.2f %9.1f %9.1f\n", sound == 0 ? "game, silent" : "game, sound to /dev/null",
           gcpu, gw / 1000, 100 * grate, gk / 1024
    if (ac > 0) printf "%-30s %8.2f %8.2f %9.1f\n", "  of which SDL audio thread", ac / hz, gw / 1000, 100 * ac / hz / (gw / 1000)
    due = int(ms / 33)
    printf "\ngame, whole run: %d frames and %d ticks in %d ms (%d ticks due): %.2f ms a frame, %.2f ms a tick\n\n",
           frames, ticks, ms, due, ms / frames, ms / ticks
    ok = 1
    printf "CPU    %.2fx the minimal program (budget 1.30x): %s\n", cpu_ratio, cpu_ratio <= 1.3 ? "ok" : "MISSED"
    if (cpu_ratio > 1.3) ok = 0
    printf "memory %.2fx the minimal program (budget 1.30x): %s\n", mem_ratio, mem_ratio <= 1.3 ? "ok" : "MISSED"
    if (mem_ratio > 1.3) ok = 0
    frame_ok = frames >= due - 1; tick_ok = ticks >= due - 1
    printf "a frame every 33 ms: %s; a tick every 33 ms, none lost: %s\n",
           frame_ok ? "ok" : "MISSED", tick_ok ? "ok" : "MISSED"
    if (!frame_ok || !tick_ok) ok = 0
    exit ok ? 0 : 1
}'
