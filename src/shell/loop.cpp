#include "common/common.hpp"
#include "render/render.hpp"
#include "shell/shell.hpp"
#include "shell/video.hpp"
#include "world/world.hpp"

#include <SDL.h>
#include <cmath>

namespace zorv {

std::uint32_t nextTick = 0;
std::uint32_t framesPresented = 0;
std::uint32_t ticksRun = 0;

namespace {
std::uint32_t readSdlClock() { return SDL_GetTicks(); }

void countTick() {
    tickCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(tickCount) + 1u);
    ++ticksRun;
}

// The title screen takes its input once per frame, so a key press there is
// handled after the old world has been drawn and before the page goes on top.
void drawTitlePass() {
    drawWorldView();
    handleInput();
    if ((tickCount & 3) == 0) simulateStep();
    drawTitlePage();
    driftTitleCamera();
}

void drawPlay() {
    drawWorldView();
    if (playerMissing != 0) drawDeathNotice();
}
} // namespace

void driftTitleCamera() {
    cameraTargetX = static_cast<std::int32_t>(std::sin(tickCount * 0.01) * 1024.0);
    cameraTargetY = static_cast<std::int32_t>(std::cos(tickCount * 0.011) * 1024.0);
}

void drawFrame() {
    if (gameState == Title) {
        drawTitlePass();
    } else if (currentWorld > 2) {
        drawSwitchStatic();
    } else {
        drawPlay();
    }
}

void gameTick() {
    easeCamera();
    if (gameState == Title) return;
    if ((tickCount & 3) != 0) return;
    handleInput();
    simulateStep();
}

std::uint32_t catchUp(std::uint32_t next, ClockReading clock) {
    while (isPast(clock(), next)) {
        countTick();
        next += tickLength;
        gameTick();
    }
    return next;
}

std::uint32_t pacingSleep(std::uint32_t next, ClockReading clock) {
    if (!isPast(next + tickLength, clock())) return 0;
    // Waking just after the tick falls due leaves the whole tick for the
    // frame that the next pass draws before running it.
    const auto remaining = static_cast<std::int32_t>(next + tickLength / 2 - clock());
    return remaining > 0 ? static_cast<std::uint32_t>(remaining) : 0;
}

void presentFrame() {
    beginDrawing();
    drawFrame();
    endDrawing();
    ++framesPresented;
}

void keepTime() {
    nextTick = catchUp(nextTick, readSdlClock);
    const std::uint32_t sleep = pacingSleep(nextTick, readSdlClock);
    if (sleep > 0) SDL_Delay(sleep);
}

void runPass() {
    presentFrame();
    keepTime();
}

} // namespace zorv
