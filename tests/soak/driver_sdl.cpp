// The driver on the desktop's platform layer: SDL with its dummy drivers, the
// game's own start-up, key events through SDL's queue, held keys in SDL's
// key-state array, and the shell's presentation.
#include "common/common.hpp"
#include "driver.hpp"
#include "driver_platform.hpp"
#include "shell/shell.hpp"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zorv::drive {

namespace {
std::uint8_t* sdlKeyState() { return SDL_GetKeyState(nullptr); }

void emptyEventQueue() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {}
}
} // namespace

void resetInput() {
    if ((videoFlags & SDL_FULLSCREEN) != 0) toggleFullscreen();
    // After the mode change, which queues window events of its own.
    emptyEventQueue();
    std::fill_n(sdlKeyState(), keyCount, std::uint8_t{0});
    keyState = sdlKeyState();
}

std::uint32_t& nextTickMoment() { return nextTick; }

void startHeadless() {
    setDriverEnvironment("SDL_VIDEODRIVER", "dummy");
    setDriverEnvironment("SDL_AUDIODRIVER", "dummy");
    if (startGame() != 0) {
        std::fprintf(stderr, "the game could not start on SDL's dummy drivers\n");
        std::exit(1);
    }
}

void stopHeadless() { SDL_Quit(); }

bool queueKeyEvent(int key, bool pressed) {
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = static_cast<SDLKey>(key);
    return SDL_PushEvent(&event) == 0;
}

bool queueCloseRequest() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    event.quit.type = SDL_QUIT;
    return SDL_PushEvent(&event) == 0;
}

void holdKey(int key, bool held) {
    if (key >= 0 && key < keyCount) sdlKeyState()[key] = held ? 1 : 0;
}

int runPresentedPass(std::uint32_t elapsedMilliseconds) {
    presentFrame();
    return catchUpAfter(elapsedMilliseconds);
}

} // namespace zorv::drive
