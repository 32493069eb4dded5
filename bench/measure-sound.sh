#!/usr/bin/env bash
# The desktop game's sound at a real sound server, on a loaded machine: a
# minute of scripted play (a link, then a rock set falling at even spacing,
# twenty effects in all) through the game's own start-up and audio device
# into a private PulseAudio null sink, beside one busy process a core. Every
# sample the sink took is checked against the synthesiser fed the game's own
# effect starts; it prints the silences the server had to play (underruns),
# and each effect's time from the game's store to its first sample at the
# sink, and exits 1 when any budget is missed: no underrun, 60 ms at worst.
#
#     bench/measure-sound.sh [BUILD_DIR]        (build/release when not given)
#
# BUILD_DIR must hold a build with the tests (tests/e2e/zorv-e2e-sound).
# PLAY_SECONDS and PLAY_EFFECTS change the minute and the twenty effects;
# PLAY_BUSY=0 measures the machine as it is. The CPU of play is measured by
# bench/measure-play.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
program=$build/tests/e2e/zorv-e2e-sound
if [ ! -x "$program" ]; then
    echo "measure-sound: no $program; build it first:" >&2
    echo "  cmake --preset release && cmake --build --preset release" >&2
    exit 2
fi
for tool in pulseaudio parec; do
    command -v "$tool" >/dev/null ||
        { echo "measure-sound: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

echo "measure-sound: ${PLAY_SECONDS:-60} s of play, ${PLAY_EFFECTS:-20} effects," \
    "$([ "${PLAY_BUSY:-1}" = 0 ] && echo "the machine as it is" || echo "beside $(nproc) busy processes")"
ZORV_SOUND_PLAY_SECONDS=${PLAY_SECONDS:-60} ZORV_SOUND_EFFECTS=${PLAY_EFFECTS:-20} \
    ZORV_SOUND_BUSY=${PLAY_BUSY:-1} ZORV_SOUND_REPORT=1 \
    "$program" "$build/phloxen-zorv" --gtest_filter='ScriptedPlay.*' --gtest_brief=1
