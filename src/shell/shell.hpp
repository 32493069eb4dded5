// The platform layer: start-up, the main loop and its tick, and the input
// step. The only code that calls SDL.
#pragma once

namespace zorv {

// The program: sets SDL up, runs the main loop until Esc on the title screen,
// shuts SDL down and returns the exit status. The arguments are ignored.
int runGame(int argc, char** argv);

} // namespace zorv
