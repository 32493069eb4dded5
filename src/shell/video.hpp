// Inside the shell: the video mode and the surface the frame is drawn into.
#pragma once

namespace zorv {

// Sets the 640x480 software mode with videoFlags; false when SDL has none.
bool setVideoMode();

// The one line on stderr when no video mode can be had.
void reportNoVideoMode();

// Locks the screen surface if SDL needs it and points framePixels at it (or
// at the game's own frame when the surface's rows are laid out otherwise).
void beginDrawing();

// Copies the game's own frame into the surface if it was drawn there, unlocks
// and flips.
void endDrawing();

// 0, or 1 when a full-screen toggle left the game without any video mode.
int gameExitStatus();

} // namespace zorv
