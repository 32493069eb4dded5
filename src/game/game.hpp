// What every platform's main loop runs alike: the 33 ms tick and its
// catch-up over a clock reading, the input step, the choice of what a frame
// draws and the pacing arithmetic. A platform layer (the desktop shell, the
// web page) owns the clock, the event queue, the screen and the audio device,
// and supplies the few functions declared at the end.
#pragma once

#include <cstdint>

namespace zorv {

// Milliseconds of one tick of the game clock.
inline constexpr std::uint32_t tickLength = 33;

// The work of one 33 ms tick: camera easing always; in play, on every fourth
// tick, the input step and the simulation step. Run by catchUp.
void gameTick();

// The input step: takes at most one event, acts on key presses, then in play
// the world switch and the move step. Called by gameTick, and once per frame
// by the title pass.
void handleInput();

// Draws one frame by state into framePixels. On the title screen this pass
// also takes input, runs the simulation and drifts the camera. The platform
// calls it between pointing framePixels at its screen and presenting it.
void drawFrame();

// Sets the title screen's camera targets from tickCount.
void driftTitleCamera();

// Counters for measurements: frames presented and ticks run since start-up.
// The platform counts the frames it presents; catchUp counts the ticks. They
// wrap and nothing in the game reads them.
extern std::uint32_t framesPresented;
extern std::uint32_t ticksRun;

// A clock reading in milliseconds: the platform's clock in the game, a script
// in tests.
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

// --- An event queue and held keys as SDL 1.2 keeps them, for platforms
// without SDL's own (the web page, the drivers that stand in for a platform).
// The held keys change as the events arrive, and the events wait until the
// input step takes them one at a time, so a tap between two steps still
// leaves its key press. ---

// A key going down or up; with keyUnknown released, the window's close
// request.
struct KeyEvent {
    bool pressed;
    int key;
};

// SDL 1.2's queue length: a full queue drops what comes.
inline constexpr int keyQueueLength = 128;

// Queues an event behind the others. A full queue drops it: returns whether
// it was queued.
bool queueKeyEvent(KeyEvent event);

// What takeEvent does on such a platform: points keyState at the held keys,
// takes the oldest queued event and returns its key when it is a key press,
// or noKeyPress.
int takeQueuedKeyPress();

// Marks a key (a game key code) held or released; codes out of range are
// ignored. Whether a key is held.
void holdKey(int key, bool down);
bool isKeyHeld(int key);

// Empties the queue and releases every key.
void clearKeyEvents();

// How many events wait in the queue, and the nth of them, oldest first: for
// keeping a run.
int queuedKeyEvents();
KeyEvent queuedKeyEvent(int n);

// --- Supplied by the platform layer. ---

// The program: starts the platform, runs the main loop until Esc on the title
// screen and returns the exit status. main() calls it; the arguments are
// ignored.
int runGame(int argc, char** argv);

// What takeEvent returns when the event it took was no key press, or when no
// event was waiting.
inline constexpr int noKeyPress = -1;

// Takes at most one event from the platform's queue and refreshes keyState
// as that leaves the held keys. Returns the key code of a key press, or
// noKeyPress. Called by handleInput, once per call.
int takeEvent();

// Return: switches between the window and full screen. Called by handleInput,
// possibly in the middle of drawing a frame.
void toggleFullscreen();

} // namespace zorv
