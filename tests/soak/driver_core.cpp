// The driver where the game's core runs with no platform layer at all, as on
// wasm under node: this file stands in for the platform, with the few
// functions that game/game.hpp asks of one. Its event queue and held keys
// behave as SDL 1.2's do for the driver's key events, so recorded input plays
// the same here as through SDL.
#include "common/common.hpp"
#include "driver.hpp"
#include "driver_platform.hpp"
#include "game/game.hpp"
#include "render/render.hpp"
#include "world/world.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zorv {

namespace {
// A key press or release, or with no key the window's close request.
struct Event {
    bool pressed;
    int key;
};

// SDL 1.2's queue length: a full queue drops what comes.
constexpr std::size_t queueLength = 128;
std::array<Event, queueLength> queue{};
std::size_t queueHead = 0;
std::size_t queued = 0;
std::array<std::uint8_t, keyCount> held{};
bool fullScreen = false;
std::uint32_t nextTick = 0;

bool enqueue(Event event) {
    if (queued == queueLength) return false;
    queue[(queueHead + queued) % queueLength] = event;
    ++queued;
    return true;
}
} // namespace

int takeEvent() {
    keyState = held.data();
    if (queued == 0) return noKeyPress;
    const Event event = queue[queueHead];
    queueHead = (queueHead + 1) % queueLength;
    --queued;
    return event.pressed ? event.key : noKeyPress;
}

// There is no window: the mode is only noted, and unlike SDL's mode change it
// queues no events of its own.
void toggleFullscreen() { fullScreen = !fullScreen; }

namespace drive {

void resetInput() {
    fullScreen = false;
    queued = 0;
    held.fill(0);
    keyState = held.data();
}

std::uint32_t& nextTickMoment() { return nextTick; }

// The platform-free part of the game's start-up.
void startHeadless() {
    resetInput();
    generateBackground();
    newGame();
}

void stopHeadless() {}

bool queueKeyEvent(int key, bool pressed) { return enqueue({pressed, key}); }

bool queueCloseRequest() { return enqueue({false, keyUnknown}); }

void holdKey(int key, bool down) {
    if (key >= 0 && key < keyCount) held[static_cast<std::size_t>(key)] = down ? 1 : 0;
}

} // namespace drive
} // namespace zorv
