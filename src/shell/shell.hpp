// The platform layer: start-up, the main loop and its tick, and the input
// step. The only code that calls SDL.
#pragma once

#include <cstdint>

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

} // namespace zorv
