// The desktop platform layer: start-up, the main loop's passes, the event
// queue, the window and the audio device on SDL 1.2. What the loop runs
// inside a pass is the game's own (game/game.hpp), shared with the web page.
#pragma once

#include "game/game.hpp"

#include <cstdint>

struct SDL_Surface;

namespace zorv {

// The flags of the video mode; only the full-screen bit changes.
extern std::uint32_t videoFlags;

// Where the 640x480 picture lies on a full screen, in screen pixels: its
// top-left corner and its size.
struct PictureBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The picture's place on a full screen of the given size: the largest whole
// multiple of its pixels that fits, centred; or, where that multiple would
// fill less than four fifths of the largest 4:3 fit (1x on 1366x768), that
// fit itself, its width a multiple of 4. The video mode asks it whenever the
// screen changes.
PictureBox fullScreenBox(int roomWidth, int roomHeight);

// Copies a finished 640x480 frame (framePixels' layout) into a screen's
// 32-bit rows, pitch bytes apart, scaled into the box: each screen pixel
// shows the frame pixel under its middle, so a whole multiple gives each
// frame pixel a square of equal screen pixels. Pixels outside the box are
// left alone. Called once a frame in full screen.
void scaleFrameInto(const std::uint32_t* frame, std::uint8_t* rows, int pitch, PictureBox box);

// Paints black every pixel of a screen of the given size outside the box.
// Called once for each new full-screen surface.
void blackenAround(std::uint8_t* rows, int pitch, int roomWidth, int roomHeight, PictureBox box);

// --- The pieces runGame is made of, for drivers that run the game without
// its loop (soak tests, replays, fuzzing, the start-up measurement). Each runs
// on the game thread after startGame. ---

// The screen surface of the latest video mode; SDL owns and replaces it. Null
// before start-up and after a mode that could not be set.
extern SDL_Surface* screenSurface;

// When the next tick falls due, in SDL clock milliseconds. startGame sets it
// from the clock; keepTime advances it.
extern std::uint32_t nextTick;

// When PHLOXEN_ZORV_REPORT is set and not empty, one line on stderr with
// framesPresented, ticksRun and the milliseconds the loop ran, for measuring
// the game's pace from outside. runGame calls it as the loop ends.
void reportRun(std::uint32_t elapsedMs);

// Chooses SDL's cheap software presentation with sharp full-screen scaling,
// unless the user's environment already says otherwise. startGame calls it
// before SDL starts; a driver that calls SDL_Init itself calls it first.
void choosePresentation();

// Leaves SIGINT and SIGTERM alone in SDL, which would turn them into the
// window-close request that the game ignores, unless the user's environment
// already says otherwise. startGame calls it before SDL starts.
void leaveSignalsToGame();

// Asks a sound server reached through libpulse for a queue long enough to
// outlast a late wake-up of the audio thread on a busy machine, unless the
// user's environment already says otherwise. startGame calls it before SDL
// starts.
void askForSoundQueue();

// From here on SIGINT and SIGTERM are only noted, for the main loop to end
// on at the start of its next pass. runGame calls it before start-up.
void catchStopSignals();

// From here on SIGINT and SIGTERM end the game at once, by the signal, as
// they end a program that never caught them: nothing reads a note once the
// loop is over, and a shutdown that hangs (on an audio device that takes no
// more sound) must still give way to a second signal of either kind. runGame
// calls it as the loop ends.
void endOnStopSignals();

// The stop signal noted since catchStopSignals, or 0.
int stopSignalCaught();

// Start-up, from SDL_Init to the unpaused audio device. Returns 0, or 1 with
// one line on stderr when no video mode can be set.
int startGame();

// The audio device's callback, on SDL's audio thread: fills the device's
// buffer (byteLength bytes of signed 16-bit samples) with consecutive pieces
// of synthesise, each taking the values it shares with the game afresh.
void fillAudioBuffer(void* userData, std::uint8_t* stream, int byteLength);

// One pass of the main loop: presentFrame, then keepTime.
void runPass();

// Locks the surface if SDL needs it, draws by state, unlocks and flips.
void presentFrame();

// Runs every tick that has fallen due, then sleeps until just after the next
// one falls due. Uses the SDL clock and nextTick.
void keepTime();

} // namespace zorv
