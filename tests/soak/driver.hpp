// Drives the whole game headless for the soak, the replays, the stall tests,
// the fuzz target and the digests: the game's own start-up, key events
// through a queue, held keys in a key-state array, and the main loop's passes
// on a clock the driver sets. On the desktop (zorv-game-driver) that is SDL
// with its dummy drivers; the core driver (zorv-core-driver) stands in for the
// platform itself, so that the game's core runs alone, on any target. Not
// part of the game.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorv::drive {

// Runs the game's start-up: through SDL, on its dummy video and audio drivers
// (ending the program with a message if that fails); on the core driver, its
// platform-free part.
void startHeadless();

// Ends what startHeadless started.
void stopHeadless();

// Puts the game back where start-up leaves it, repeatably: seeds the
// generator, builds the background and a new game, resets every value that
// start-up finds at its start value and goes back to the window from full
// screen. Empties the event queue and releases every key.
void restartFrom(std::uint32_t seed);

// The same restart, then the generator seeded again with the seed, so that
// every call with the same seed starts from exactly the same game. Calls
// after the first with that seed put back the background, the worlds and the
// noise table the first one built instead of building them again: for the
// fuzz target, which restarts for every input.
void restartQuicklyFrom(std::uint32_t seed);

// A key event in the platform's queue, as the keyboard delivers it; false
// when the queue is full (the event is dropped, as SDL drops it).
bool queueKeyEvent(int key, bool pressed);

// The window's close button, as SDL queues it; false when the queue is full.
bool queueCloseRequest();

// Holds or releases a key in the platform's key-state array, which the input
// step reads; no event.
void holdKey(int key, bool held);

// What a real key press or release does: the event and the held state.
void pressKey(int key);
void releaseKey(int key);

// The millisecond clock that the catch-up and the pacing read in place of
// SDL's. restartFrom sets it and the next tick to 0.
std::uint32_t readClock();
void advanceClock(std::uint32_t milliseconds);
// Sets the clock, and the next tick to fall due at that moment.
void setClock(std::uint32_t milliseconds);

// One pass of the main loop on the driver's clock: draws the frame by state
// into the guarded frame, advances the clock, runs the catch-up and checks the
// pacing sleep. Returns the number of ticks the catch-up ran.
int runPass(std::uint32_t elapsedMilliseconds);

// The same pass through the game's own presentation (lock, draw into the
// screen surface, unlock, flip), for the path a real frame takes. Through
// SDL only.
int runPresentedPass(std::uint32_t elapsedMilliseconds);

// Whether every pixel drawn so far fell inside the frame: the words before
// and after it are untouched. Restores them for the next pass.
bool frameStayedInside();

// The frame the last runPass drew (640x480 words).
const std::uint32_t* frame();

// FNV-1a hashes, for dumps that show any change in behaviour; a hash may be
// continued over further bytes.
inline constexpr std::uint64_t hashStart = 14695981039346656037ull;
std::uint64_t hashBytes(const void* data, std::size_t length, std::uint64_t hash = hashStart);
std::uint64_t frameHash();
std::uint64_t worldHash(int world);

} // namespace zorv::drive
