// How the game is stopped on Windows. Ctrl+C and Ctrl+Break, where a console
// sends them, are noted as on Linux. The end of the session (log off, shut
// down, restart) comes to the window as WM_QUERYENDSESSION and WM_ENDSESSION,
// which SDL leaves to Windows' default: Windows would then end the process
// wherever it stands, the sound device open. The game's window procedure
// answers them first: it never holds the session up, and once the session is
// ending it closes the sound at once and notes the end as SIGTERM, for the
// main loop to end on at the end of the same pass.
#include "shell/shell.hpp"
#include "shell/system.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <csignal>
#include <windows.h>

namespace zorv {

namespace {
// Written by the handler, which the C runtime runs on a thread of its own,
// and by the window procedure; read by the main loop once a pass.
volatile std::sig_atomic_t caughtSignal = 0;

void noteStopSignal(int signal) { caughtSignal = signal; }

// SDL's window, once its procedure is wrapped, and SDL's own procedure,
// which every other message goes to.
HWND watchedWindow = nullptr;
WNDPROC sdlWindowProcedure = nullptr;

void endForSession() {
    SDL_CloseAudio();
    caughtSignal = SIGTERM;
}

LRESULT CALLBACK watchSession(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUERYENDSESSION) return TRUE;
    if (message == WM_ENDSESSION) {
        if (wParam != FALSE) endForSession();
        return 0;
    }
    return CallWindowProcA(sdlWindowProcedure, window, message, wParam, lParam);
}
} // namespace

// SDL 1.2 on Windows installs no signal handlers of its own where the game's
// are already there.
void leaveSignalsToGame() {}

void catchStopSignals() {
    std::signal(SIGINT, noteStopSignal);
    std::signal(SIGTERM, noteStopSignal);
}

void endOnStopSignals() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

int stopSignalCaught() { return caughtSignal; }

// SDL keeps one window from its start to its end, through every mode change.
// Without one (SDL's dummy driver) there is no session to watch.
void catchSessionEnd() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.window == watchedWindow) return;
    watchedWindow = info.window;
    sdlWindowProcedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(info.window, GWLP_WNDPROC));
    SetWindowLongPtrA(info.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchSession));
}

} // namespace zorv
