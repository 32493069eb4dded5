/*
 * Draws each frame before running the due ticks, so it shows what the previous pass left.
 */
#include "game/game.hpp"
#include "shell/shell.hpp"
#include "shell/video.hpp"

#include <SDL.h>

namespace zorv {

std::uint32_t nextTick = 0;

namespace {
std::uint32_t readSdlClock() { return SDL_GetTicks(); }
} // namespace

void presentFrame() {
    beginDrawing();
    drawFrame();
    endDrawing();
    ++framesPresented;
}

void keepTime() {
    nextTick = catchUp(nextTick, readSdlClock);
    // Takes the clock itself, not an earlier reading, as ticks take time.
    const std::uint32_t sleep = pacingSleep(nextTick, readSdlClock);
    if (sleep > 0) SDL_Delay(sleep);
}

void runPass() {
    presentFrame();
    keepTime();
}

} // namespace zorv
