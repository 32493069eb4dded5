#include "shell/shell.hpp"
#include "shell/system.hpp"

#include <cstdlib>

namespace zorv {

namespace {
// Through libpulse (PulseAudio, and PipeWire's PulseAudio server) SDL asks for
// a queue of one buffer in all, which a late wake-up on a busy machine still
// empties. libpulse reads this setting in the client, whichever of the two
// servers it talks to; it lengthens the queue by what an effect can wait
// without the player noticing, where another piece a buffer would cost a
// whole buffer's wait on every driver.
constexpr const char* soundQueueMs = "46";
} // namespace

void setDefaultEnvironment(const char* name, const char* value) { setenv(name, value, 0); }

// With no display SDL quietly falls back to drawing off screen, where nobody
// could ever see or steer the game.
bool displayNamed() {
    return std::getenv("SDL_VIDEODRIVER") != nullptr || std::getenv("DISPLAY") != nullptr ||
           std::getenv("WAYLAND_DISPLAY") != nullptr;
}

void askForSoundQueue() { setDefaultEnvironment("PULSE_LATENCY_MSEC", soundQueueMs); }

} // namespace zorv
