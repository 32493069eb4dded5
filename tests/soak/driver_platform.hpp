// What the driver's shared part asks of the platform it drives the game on:
// SDL with its dummy drivers (driver_sdl.cpp), or a stand-in for the platform
// where the game's core runs alone (driver_core.cpp). Not part of the game.
#pragma once

#include <cstdint>

namespace zorv::drive {

// Back to the window, nothing queued, no key held, and keyState on the
// platform's held-key array.
void resetInput();

// When the next tick falls due on the driver's clock: the variable that the
// platform's own catch-up keeps.
std::uint32_t& nextTickMoment();

// The catch-up of one pass on the driver's clock, after the given time, with
// the pacing check. Returns the number of ticks it ran.
int catchUpAfter(std::uint32_t elapsedMilliseconds);

// Sets an environment variable for SDL, whatever it held before: each OS's
// own call (driver_env_posix.cpp, driver_env_windows.cpp).
void setDriverEnvironment(const char* name, const char* value);

} // namespace zorv::drive
