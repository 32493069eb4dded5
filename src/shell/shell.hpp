// The platform layer: start-up, the main loop and its tick, and the input
// step. The only code that calls SDL.
#pragma once

#include <cstdint>

struct SDL_Surface;

namespace zorv {

// The program: sets SDL up, runs the main loop until Esc on the title screen,
// shuts SDL down and returns the exit status. The arguments are ignored.
int runGame(int argc, char** argv);

// The work of one 33 ms tick: camera easing always; in play, on every fourth
// tick, the input step and the simulation step.
void gameTick();

// The input step: takes at most one event, acts on key presses, then in play
// the world switch and the move step.
void handleInput();

// Return: switches between the window and full screen.
void toggleFullscreen();

// The flags of the video mode; only the full-screen bit changes.
extern std::uint32_t videoFlags;

// --- The pieces runGame is made of, for drivers that run the game without
// its loop (soak tests, replays, fuzzing, the start-up measurement). Each runs
// on the game thread after startGame. ---

// Milliseconds of one tick of the game clock.
inline constexpr std::uint32_t tickLength = 33;

// The screen surface of the latest video mode; SDL owns and replaces it. Null
// before start-up and after a mode that could not be set.
extern SDL_Surface* screenSurface;

// When the next tick falls due, in SDL clock milliseconds. startGame sets it
// from the clock; keepTime advances it.
extern std::uint32_t nextTick;

// Counters for measurements: frames handed to SDL_Flip and ticks run since
// start-up. They wrap and nothing in the game reads them.
extern std::uint32_t framesPresented;
extern std::uint32_t ticksRun;

// When PHLOXEN_ZORV_REPORT is set and not empty, one line on stderr with
// framesPresented, ticksRun and the milliseconds the loop ran, for measuring
// the game's pace from outside. runGame calls it as the loop ends.
void reportRun(std::uint32_t elapsedMs);

// Chooses SDL's cheap software presentation with sharp full-screen scaling,
// unless the user's environment already says otherwise. startGame calls it
// before SDL starts; a driver that calls SDL_Init itself calls it first.
void choosePresentation();

// Start-up, from SDL_Init to the unpaused audio device. Returns 0, or 1 with
// one line on stderr when no video mode can be set.
int startGame();

// One pass of the main loop: presentFrame, then keepTime.
void runPass();

// Locks the surface if SDL needs it, draws by state, unlocks and flips.
void presentFrame();

// Draws one frame by state into framePixels. On the title screen this pass
// also takes input, runs the simulation and drifts the camera.
void drawFrame();

// Sets the title screen's camera targets from tickCount.
void driftTitleCamera();

// Runs every tick that has fallen due, then sleeps until just after the next
// one falls due. Uses the SDL clock and nextTick.
void keepTime();

// A clock reading in milliseconds; SDL_GetTicks in the game, a script in tests.
using ClockReading = std::uint32_t (*)();

// Whether a moment is strictly past another on the wrapping millisecond clock.
constexpr bool isPast(std::uint32_t now, std::uint32_t moment) {
    return static_cast<std::int32_t>(now - moment) > 0;
}

// Runs gameTick for every tick due by the clock (a fresh reading for each
// test), counting tickCount up; returns the next tick's moment.
std::uint32_t catchUp(std::uint32_t next, ClockReading clock);

// The pacing sleep after the catch-up, in milliseconds, never negative: until
// just after the next tick falls due, or 0 when the pass ran late.
std::uint32_t pacingSleep(std::uint32_t next, ClockReading clock);

} // namespace zorv
