// The floor of the web budgets: a page built like the game's that writes
// every pixel of a 640x480 frame 30 times a second and plays a tone, through
// the same presentation and audio path, and listens for gamepads as the
// game's does, and does nothing else. Listening is part of the floor: from
// the first listener on, Chromium's browser process polls the machine's
// pads, about 2.5% of a core, for any page that takes them.

#include "game/game.hpp"
#include "render/render.hpp"
#include "web/page/page.hpp"

#include <cstdint>

namespace {
using namespace zorv;

std::uint32_t nextFrame = 0;
std::uint32_t shade = 0;
std::uint32_t phase = 0;

// A square wave near 440 Hz at a quarter of full scale.
void playTone(void*, std::uint8_t* stream, int byteLength) {
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    constexpr std::uint32_t halfPeriod = 50;
    for (int i = 0; i < byteLength / 2; ++i, ++phase)
        samples[i] = (phase / halfPeriod) % 2 == 0 ? 8192 : -8192;
}

void writeEveryPixel() {
    std::uint32_t* frame = pageFrame();
    shade = (shade + 0x010101u) & 0xFFFFFFu;
    for (int i = 0; i < screenPixels; ++i) frame[i] = shade ^ static_cast<std::uint32_t>(i);
}

void animationFrame() {
    if (!isPast(readPageClock(), nextFrame)) return;
    nextFrame += tickLength;
    readPads();
    const double start = frameStartMoment();
    writeEveryPixel();
    presentFrame();
    measureFrame(start);
}
} // namespace

int main() {
    openAudioOnFirstGesture(playTone);
    listenToPads();
    nextFrame = readPageClock();
    runOnAnimationFrames(animationFrame);
    return 0;
}
