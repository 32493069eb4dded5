// The driver where the game's core runs with no platform layer at all, as on
// wasm under node: this file stands in for the platform, with the few
// functions that game/game.hpp asks of one. It keeps the game's own event
// queue and held keys, which behave as SDL 1.2's do for the driver's key
// events, so recorded input plays the same here as through SDL.
#include "common/common.hpp"
#include "driver.hpp"
#include "driver_platform.hpp"
#include "game/game.hpp"
#include "render/render.hpp"
#include "world/world.hpp"

#include <cstdint>

namespace zorv {

namespace {
bool fullScreen = false;
std::uint32_t nextTick = 0;
} // namespace

int takeEvent() { return takeQueuedKeyPress(); }

// There is no window: the mode is only noted, and unlike SDL's mode change it
// queues no events of its own.
void toggleFullscreen() { fullScreen = !fullScreen; }

namespace drive {

void resetInput() {
    fullScreen = false;
    clearKeyEvents();
}

std::uint32_t& nextTickMoment() { return nextTick; }

// The platform-free part of the game's start-up.
void startHeadless() {
    resetInput();
    generateBackground();
    newGame();
}

void stopHeadless() {}

bool queueKeyEvent(int key, bool pressed) { return zorv::queueKeyEvent({pressed, key}); }

bool queueCloseRequest() { return zorv::queueKeyEvent({false, keyUnknown}); }

void holdKey(int key, bool down) { zorv::holdKey(key, down); }

} // namespace drive
} // namespace zorv
