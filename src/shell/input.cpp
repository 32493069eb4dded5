#include "common/common.hpp"
#include "shell/shell.hpp"
#include "world/world.hpp"

#include <SDL.h>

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

void actOnKey(SDLKey key) {
    switch (key) {
    case SDLK_RETURN:
        toggleFullscreen();
        break;
    case SDLK_m:
        musicOn ^= 1;
        break;
    case SDLK_ESCAPE:
        leaveOrQuit();
        break;
    default:
        startFromTitle();
        break;
    }
}

bool switchKeyHeld() { return keyState[SDLK_TAB] != 0 || keyState[SDLK_SPACE] != 0; }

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
    SDL_Event event;
    const bool tookEvent = SDL_PollEvent(&event) != 0;
    keyState = SDL_GetKeyState(nullptr);
    if (tookEvent && event.type == SDL_KEYDOWN) actOnKey(event.key.keysym.sym);
    if (!inPlay()) return;
    switchWorld();
    if (currentWorld > lastWorld) return;
    movePlayer();
}

} // namespace zorv
