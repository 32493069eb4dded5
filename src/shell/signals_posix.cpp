#include "shell/shell.hpp"
#include "shell/system.hpp"

#include <csignal>

namespace zorv {

namespace {
// Written by the handler, read by the main loop once a pass: the only thing
// a handler may safely touch.
volatile std::sig_atomic_t caughtSignal = 0;

void noteStopSignal(int signal) { caughtSignal = signal; }

void catchSignal(int signal) {
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts (on the X connection, in the
    // audio thread) resume; the same signal again, before the loop has seen
    // the first, ends the game at once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}

void leaveSignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}
} // namespace

void leaveSignalsToGame() { setDefaultEnvironment("SDL_NO_SIGNAL_HANDLERS", "1"); }

void catchStopSignals() {
    catchSignal(SIGINT);
    catchSignal(SIGTERM);
}

void endOnStopSignals() {
    leaveSignal(SIGINT);
    leaveSignal(SIGTERM);
}

int stopSignalCaught() { return caughtSignal; }

// The end of the session reaches the game as SIGTERM, which catchStopSignals
// already notes.
void catchSessionEnd() {}

} // namespace zorv
