// The page's runGame, which main() calls once the module has loaded: starts
// the keys, the touch controls, the sound's first gesture and the game (the
// run the tab kept, if there is one), draws its first frame at once and
// hands the loop to the browser's animation frames, then returns.
#include "common/common.hpp"
#include "game/game.hpp"
#include "render/render.hpp"
#include "sound/sound.hpp"
#include "web/page/page.hpp"
#include "world/world.hpp"

#include <cstdint>
#include <ctime>

namespace zorv {

namespace {
std::uint32_t nextTick = 0;
bool firstFrameDrawn = false;

// A tab in the background gets no animation frames. When it comes back the
// desktop's catch-up would run every tick of the hidden minutes back to
// back, with the game going on unseen; the time beyond this much is dropped
// instead, so the game goes on where the player left it.
constexpr std::uint32_t longestCatchUp = 1000;

void dropHiddenTime() {
    const std::uint32_t now = readPageClock();
    if (isPast(now - longestCatchUp, nextTick)) nextTick = now - longestCatchUp;
}

void drawAndPresent() {
    const double start = frameStartMoment();
    framePixels = pageFrame();
    drawFrame();
    presentFrame();
    ++framesPresented;
    measureFrame(start);
}

void endGame() {
    forgetKeptRun();
    stopAnimationFrames();
    closeAudio();
    sayOnPage("The game has ended. Reload the page to play it again.");
}

// One animation frame. Like a desktop pass it draws and then runs the ticks
// that have fallen due, but it draws only when one has: a display faster
// than the game's frame rate gets no more frames, and the title page, which
// takes its input and runs its simulation in the drawing pass, keeps the
// desktop's pace. The very first frame is drawn at once.
void animationFrame() {
    readPads();
    dropHiddenTime();
    if (!firstFrameDrawn || isPast(readPageClock(), nextTick)) {
        drawAndPresent();
        firstFrameDrawn = true;
    }
    const double ticksStart = frameStartMoment();
    nextTick = catchUp(nextTick, readPageClock);
    tellWorkletWhatChanged();
    measureTicks(ticksStart);
    if (gameState == Quit) endGame();
}
} // namespace

int runGame(int, char**) {
    seedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
    listenToKeys();
    listenToTouches();
    listenToPads();
    openAudioOnFirstGesture(synthesise);
    const bool restored = restoreKeptRun();
    if (!restored) {
        generateBackground();
        newGame();
    }
    keepRunWhenLeaving();
    nextTick = readPageClock();
    // A run was kept between two passes: its first frame here is the pass
    // that came next, whose tick then falls due at once. The time away does
    // not run.
    if (restored) nextTick -= 1;
    // The title, or the restored game, is on the canvas at once, not an
    // animation frame later.
    animationFrame();
    if (gameState != Quit) runOnAnimationFrames(animationFrame);
    return 0;
}

} // namespace zorv
