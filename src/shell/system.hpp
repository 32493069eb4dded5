// Inside the shell: what each OS does its own way, beside the SDL code that
// is the same on both. The build compiles one OS's files: those named
// _posix on Linux, those named _windows on Windows.
#pragma once

namespace zorv {

// Sets an environment variable for SDL and the libraries below it, unless
// the user's environment already sets it. Called before SDL starts.
void setDefaultEnvironment(const char* name, const char* value);

// Whether a display is there to open the window on; startGame asks before
// SDL starts.
bool displayNamed();

// The one line startGame reports when there is no display to open the
// window on.
void reportNoDisplay();

// Tells the player why the game cannot start: one line, ending in a newline,
// that names the game.
void tellFailure(const char* line);

// From here on the end of the desktop session is a stop request too, noted
// for stopSignalCaught. startGame calls it once the window is there.
void catchSessionEnd();

} // namespace zorv
