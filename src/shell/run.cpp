// The desktop's runGame, which main() calls: starts SDL, the window and the
// audio device, runs the loop's passes until the game quits or a stop signal
// comes, and returns the exit status.
#include "common/common.hpp"
#include "render/render.hpp"
#include "shell/audio.hpp"
#include "shell/shell.hpp"
#include "shell/system.hpp"
#include "shell/video.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace zorv {

namespace {
bool driverChosenByUser() { return std::getenv("SDL_VIDEODRIVER") != nullptr; }

bool drawsOffScreen() {
    char name[32] = {};
    if (SDL_VideoDriverName(name, sizeof name) == nullptr) return false;
    return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0;
}

// Without an audio device the game still plays, silent. Video starts on its
// own, first: once SDL_Init of the pair has failed, SDL 1.2's layer over SDL 2
// reports video started again without starting it, and the first call into
// the window then crashes.
void startSdl() {
    SDL_Init(SDL_INIT_VIDEO);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
}

void setUpWindow() {
    SDL_EnableKeyRepeat(0, 0);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_WM_SetCaption("Phloxen Zorv", "Phloxen Zorv");
}

} // namespace

int startGame() {
    if (!displayNamed()) {
        reportNoDisplay();
        return 1;
    }
    choosePresentation();
    leaveSignalsToGame();
    askForSoundQueue();
    startSdl();
    setUpWindow();
    seedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
    noteDesktopSize();
    if (!setVideoMode()) {
        reportNoVideoMode();
        SDL_Quit();
        return 1;
    }
    if (drawsOffScreen() && !driverChosenByUser()) {
        reportNoDisplay();
        SDL_Quit();
        return 1;
    }
    catchSessionEnd();
    openAudio();
    generateBackground();
    newGame();
    nextTick = SDL_GetTicks();
    SDL_PauseAudio(0);
    return 0;
}

namespace {
// Ended by a signal, the game reports what a shell reports for a program the
// signal killed.
int exitStatusFor(int stopSignal) { return stopSignal != 0 ? 128 + stopSignal : gameExitStatus(); }
} // namespace

int runGame(int, char**) {
    catchStopSignals();
    if (startGame() != 0) return 1;
    const std::uint32_t loopStart = SDL_GetTicks();
    while (gameState != Quit && stopSignalCaught() == 0) runPass();
    endOnStopSignals();
    reportRun(SDL_GetTicks() - loopStart);
    SDL_Quit();
    return exitStatusFor(stopSignalCaught());
}

} // namespace zorv
