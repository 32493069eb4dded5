#include "shell/video.hpp"

#include "common/common.hpp"
#include "render/render.hpp"
#include "shell/shell.hpp"
#include "shell/system.hpp"

#include <SDL.h>
#include <array>
#include <cstdio>
#include <cstring>

namespace zorv {

std::uint32_t videoFlags = 0;
SDL_Surface* screenSurface = nullptr;

namespace {
constexpr int frameBytesPerRow = screenWidth * 4;

// Where the game draws when the surface's rows are not laid out as ours (a
// full screen, or another pitch); the finished frame is then copied into the
// surface, scaled to its place there.
std::array<std::uint32_t, screenPixels> ownFrame{};

// The desktop's size as SDL saw it before the first mode, which is the size
// of the full-screen mode: the screen keeps its own mode and the game scales
// into it, rather than a 640x480 mode that whatever lies below scales by
// uneven steps. 0 when SDL could not tell.
int desktopWidth = 0;
int desktopHeight = 0;

// Where the frame lies on the current surface, and whether the black around
// it is still to be painted there.
PictureBox pictureBox{0, 0, screenWidth, screenHeight};
bool blackDue = false;

bool drawingPass = false;
int exitStatus = 0;

// The SDL settings of the cheap presentation. SDL's default path draws a 2D
// surface through OpenGL, which on a machine without a GPU costs several times
// the game's own work; nearest scaling keeps the pixel art sharp wherever SDL
// still scales (a full-screen mode of another size than asked for).
struct Setting {
    const char* name;
    const char* value;
};
constexpr std::array<Setting, 3> presentation{{
    {"SDL_RENDER_DRIVER", "software"},
    {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
    {"SDL12COMPAT_SCALE_METHOD", "nearest"},
}};

bool rowsMatchFrame(const SDL_Surface* s) {
    return s != nullptr && s->pixels != nullptr && s->w == screenWidth && s->h == screenHeight &&
           s->pitch == frameBytesPerRow && s->format->BytesPerPixel == 4;
}

void aimFrameAtSurface() {
    framePixels = rowsMatchFrame(screenSurface) ? static_cast<std::uint32_t*>(screenSurface->pixels)
                                                : ownFrame.data();
}

void copyOwnFrameIntoSurface() {
    SDL_Surface* s = screenSurface;
    if (framePixels != ownFrame.data() || s == nullptr || s->pixels == nullptr) return;
    if (s->format->BytesPerPixel != 4) return;
    auto* rows = static_cast<std::uint8_t*>(s->pixels);
    if (blackDue) blackenAround(rows, s->pitch, s->w, s->h, pictureBox);
    blackDue = false;
    scaleFrameInto(ownFrame.data(), rows, s->pitch, pictureBox);
}

// The mode change ahead takes the surface the pass has been drawing into:
// what is drawn so far goes on in the game's own frame, which the end of the
// pass copies into the new surface, so the frame presented is whole.
void drawOnInOwnFrame() {
    if (framePixels == ownFrame.data()) return;
    std::memcpy(ownFrame.data(), framePixels, sizeof ownFrame);
    framePixels = ownFrame.data();
}

bool mustLock(const SDL_Surface* s) { return s != nullptr && SDL_MUSTLOCK(s); }
} // namespace

void choosePresentation() {
    for (const Setting& s : presentation) setDefaultEnvironment(s.name, s.value);
}

void noteDesktopSize() {
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    desktopWidth = info != nullptr ? info->current_w : 0;
    desktopHeight = info != nullptr ? info->current_h : 0;
}

bool setVideoMode() {
    const bool fullScreen = (videoFlags & SDL_FULLSCREEN) != 0;
    const bool desktopKnown = desktopWidth > 0 && desktopHeight > 0;
    const int width = fullScreen && desktopKnown ? desktopWidth : screenWidth;
    const int height = fullScreen && desktopKnown ? desktopHeight : screenHeight;
    screenSurface = SDL_SetVideoMode(width, height, 32, videoFlags);
    if (screenSurface == nullptr) return false;
    // The same rule places the picture in the window, where it fills it.
    pictureBox = fullScreenBox(screenSurface->w, screenSurface->h);
    blackDue = true;
    return true;
}

void reportNoVideoMode() {
    char line[1280];
    std::snprintf(line, sizeof line, "phloxen-zorv: cannot open a %dx%d window: %s\n", screenWidth,
                  screenHeight, SDL_GetError());
    tellFailure(line);
}

void beginDrawing() {
    if (mustLock(screenSurface)) SDL_LockSurface(screenSurface);
    aimFrameAtSurface();
    drawingPass = true;
}

void endDrawing() {
    drawingPass = false;
    copyOwnFrameIntoSurface();
    if (mustLock(screenSurface)) {
        SDL_UnlockSurface(screenSurface);
        framePixels = ownFrame.data();
    }
    if (screenSurface != nullptr) SDL_Flip(screenSurface);
}

int gameExitStatus() { return exitStatus; }

void toggleFullscreen() {
    if (drawingPass) drawOnInOwnFrame();
    videoFlags ^= SDL_FULLSCREEN;
    if (!setVideoMode()) {
        // Stay in the mode that worked; without any mode the game cannot go on.
        videoFlags ^= SDL_FULLSCREEN;
        if (!setVideoMode()) {
            reportNoVideoMode();
            exitStatus = 1;
            gameState = Quit;
        }
    }
    framePixels = ownFrame.data();
    // The end of the pass copies into the new surface and unlocks it, so it
    // must be locked meanwhile if SDL needs that.
    if (drawingPass && mustLock(screenSurface)) SDL_LockSurface(screenSurface);
}

} // namespace zorv
