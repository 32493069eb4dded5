#include "common/common.hpp"
#include "game/game.hpp"
#include "world/world.hpp"

namespace zorv {

namespace {
// The latch flag rides on currentWorld while a switch key is held, so that a
// held key advances the world once and the main loop knows to show static.
constexpr std::int32_t switchLatch = 16;
constexpr std::int32_t worldBits = 3;
constexpr std::int32_t lastWorld = worldCount - 1;

bool inPlay() { return gameState <= 4; }

void leaveOrQuit() {
    if (gameState == Title) {
        gameState = Quit;
        return;
    }
    gameState = Title;
    tickCount = 0;
}

void startFromTitle() {
    if (gameState != Title) return;
    newGame();
    gameState = Playing;
    tickCount = 0;
}

void actOnKey(int key) {
    switch (key) {
    case keyReturn:
        toggleFullscreen();
        break;
    case keyM:
        musicOn ^= 1;
        break;
    case keyEscape:
        leaveOrQuit();
        break;
    default:
        startFromTitle();
        break;
    }
}

bool switchKeyHeld() { return keyState[keyTab] != 0 || keyState[keySpace] != 0; }

void switchWorld() {
    const std::int32_t world = currentWorld;
    if (!switchKeyHeld()) {
        currentWorld = world & worldBits;
    } else if (world <= lastWorld) {
        currentWorld = ((world + 1) % worldCount) | switchLatch;
    }
}
} // namespace

void handleInput() {
    const int key = takeEvent();
    if (key != noKeyPress) actOnKey(key);
    if (!inPlay()) return;
    switchWorld();
    if (currentWorld > lastWorld) return;
    movePlayer();
}

} // namespace zorv
