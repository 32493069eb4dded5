// The least a 640x480x32 software-surface game can cost: every pixel of the
// screen surface written and the surface flipped at 30 frames per second,
// presented through the game's own SDL settings. Nothing else: no audio, no
// drawing beyond one colour a frame. With "full", the same in a full-screen
// mode of the desktop's own size, the least a game that fills the screen at
// its own size can cost.
//
//     zorv-minimal [SECONDS [full]]      (20 s in a 640x480 window when not given)
//
// On exit it writes the frames it presented and the milliseconds it ran to
// stderr, in the form the game's pace report uses.

#include "shell/shell.hpp"

#include <SDL.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int windowWidth = 640;
constexpr int windowHeight = 480;
constexpr std::uint32_t defaultSeconds = 20;

bool fullScreenAsked(int argc, char** argv) {
    return argc > 2 && std::strcmp(argv[2], "full") == 0;
}

std::uint32_t runSeconds(int argc, char** argv) {
    if (argc < 2) return defaultSeconds;
    const long seconds = std::strtol(argv[1], nullptr, 10);
    return seconds > 0 ? static_cast<std::uint32_t>(seconds) : defaultSeconds;
}

// A colour that changes every frame, so each frame really differs.
std::uint32_t frameColour(std::uint32_t frame) { return (frame * 0x010203u) & 0xFFFFFFu; }

void writeEveryPixel(SDL_Surface* screen, std::uint32_t colour) {
    const bool lock = SDL_MUSTLOCK(screen);
    if (lock) SDL_LockSurface(screen);
    auto* rows = static_cast<std::uint8_t*>(screen->pixels);
    for (int y = 0; y < screen->h; ++y)
        std::fill_n(reinterpret_cast<std::uint32_t*>(rows + y * screen->pitch), screen->w, colour);
    if (lock) SDL_UnlockSurface(screen);
}

void takeEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {}
}

void sleepUntil(std::uint32_t moment) {
    const auto remaining = static_cast<std::int32_t>(moment - SDL_GetTicks());
    if (remaining > 0) SDL_Delay(static_cast<std::uint32_t>(remaining));
}
} // namespace

int main(int argc, char** argv) {
    const std::uint32_t seconds = runSeconds(argc, argv);
    zorv::choosePresentation();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "zorv-minimal: %s\n", SDL_GetError());
        return 1;
    }
    const bool fullScreen = fullScreenAsked(argc, argv);
    // Before the first mode SDL tells the desktop's size.
    const SDL_VideoInfo* desktop = SDL_GetVideoInfo();
    const int width = fullScreen ? desktop->current_w : windowWidth;
    const int height = fullScreen ? desktop->current_h : windowHeight;
    SDL_Surface* screen =
        SDL_SetVideoMode(width, height, 32, fullScreen ? SDL_FULLSCREEN : std::uint32_t{0});
    if (screen == nullptr || screen->format->BytesPerPixel != 4) {
        std::fprintf(stderr, "zorv-minimal: no %dx%dx32 mode: %s\n", width, height, SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_WM_SetCaption("zorv-minimal", "zorv-minimal");
    const std::uint32_t start = SDL_GetTicks();
    const std::uint32_t end = start + seconds * 1000u;
    std::uint32_t next = start;
    std::uint32_t frames = 0;
    while (!zorv::isPast(SDL_GetTicks(), end)) {
        takeEvents();
        writeEveryPixel(screen, frameColour(frames));
        SDL_Flip(screen);
        ++frames;
        next += zorv::tickLength;
        sleepUntil(next);
    }
    std::fprintf(stderr, "zorv-minimal: %u frames in %u ms\n", frames, SDL_GetTicks() - start);
    SDL_Quit();
    return 0;
}
