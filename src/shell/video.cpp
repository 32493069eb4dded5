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

// Where the game draws when the surface's rows are not laid out as ours; the
// finished frame is then copied into the surface row by row.
std::array<std::uint32_t, screenPixels> ownFrame{};

bool drawingPass = false;
int exitStatus = 0;

// The SDL settings of the cheap presentation. SDL's default path draws a 2D
// surface through OpenGL, which on a machine without a GPU costs several times
// the game's own work; nearest scaling keeps the pixel art sharp in full
// screen.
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
    return s != nullptr && s->pixels != nullptr && s->pitch == frameBytesPerRow &&
           s->format->BytesPerPixel == 4;
}

void aimFrameAtSurface() {
    framePixels = rowsMatchFrame(screenSurface) ? static_cast<std::uint32_t*>(screenSurface->pixels)
                                                : ownFrame.data();
}

void copyOwnFrameIntoSurface() {
    SDL_Surface* s = screenSurface;
    if (framePixels != ownFrame.data() || s == nullptr || s->pixels == nullptr) return;
    if (s->format->BytesPerPixel != 4) return;
    const int rows = s->h < screenHeight ? s->h : screenHeight;
    const int bytes = (s->w < screenWidth ? s->w : screenWidth) * 4;
    auto* target = static_cast<std::uint8_t*>(s->pixels);
    for (int y = 0; y < rows; ++y)
        std::memcpy(target + y * s->pitch, ownFrame.data() + y * screenWidth, bytes);
}

bool mustLock(const SDL_Surface* s) { return s != nullptr && SDL_MUSTLOCK(s); }
} // namespace

void choosePresentation() {
    for (const Setting& s : presentation) setDefaultEnvironment(s.name, s.value);
}

bool setVideoMode() {
    screenSurface = SDL_SetVideoMode(screenWidth, screenHeight, 32, videoFlags);
    return screenSurface != nullptr;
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
    if (!drawingPass) {
        framePixels = ownFrame.data();
        return;
    }
    // Inside a pass the rest of the frame goes to the new surface, which the
    // pass's unlock expects locked if it needs locking.
    if (mustLock(screenSurface)) SDL_LockSurface(screenSurface);
    if (framePixels != ownFrame.data()) aimFrameAtSurface();
}

} // namespace zorv
