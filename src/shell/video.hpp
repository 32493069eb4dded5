// Inside the shell: the video mode and the surface the frame is drawn into.
#pragma once

namespace zorv {

// Notes the desktop's size, for the full-screen mode. startGame calls it
// after SDL_Init and before the first setVideoMode, while SDL still tells
// the desktop's size rather than the mode's.
void noteDesktopSize();

// Sets the software mode of videoFlags: the 640x480 window, or a full screen
// of the desktop's size, the picture scaled into its place there. False when
// SDL has no such mode.
bool setVideoMode();

// The one line on stderr when no video mode can be had.
void reportNoVideoMode();

// Locks the screen surface if SDL needs it and points framePixels at it (or
// at the game's own frame when the surface's rows are laid out otherwise).
void beginDrawing();

// Copies the game's own frame into the surface if it was drawn there, scaled
// to its place, with the black around it after a mode change; unlocks and
// flips.
void endDrawing();

// 0, or 1 when a full-screen toggle left the game without any video mode.
int gameExitStatus();

} // namespace zorv
