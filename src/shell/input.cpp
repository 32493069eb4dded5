#include "common/common.hpp"
#include "game/game.hpp"

#include <SDL.h>

namespace zorv {

// The game's key codes are SDL 1.2's, so SDL's event codes and its held-key
// array need no translation here.
static_assert(keyUnknown == SDLK_UNKNOWN);
static_assert(keyTab == SDLK_TAB);
static_assert(keyReturn == SDLK_RETURN);
static_assert(keyEscape == SDLK_ESCAPE);
static_assert(keySpace == SDLK_SPACE);
static_assert(keyM == SDLK_m);
static_assert(keyUp == SDLK_UP);
static_assert(keyDown == SDLK_DOWN);
static_assert(keyRight == SDLK_RIGHT);
static_assert(keyLeft == SDLK_LEFT);
static_assert(keyCount == SDLK_LAST);

int takeEvent() {
    SDL_Event event;
    const bool tookEvent = SDL_PollEvent(&event) != 0;
    keyState = SDL_GetKeyState(nullptr);
    if (tookEvent && event.type == SDL_KEYDOWN) return event.key.keysym.sym;
    return noKeyPress;
}

} // namespace zorv
