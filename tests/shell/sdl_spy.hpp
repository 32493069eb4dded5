// What the game handed to SDL, seen from inside this test program: it defines
// SDL_Flip, SDL_OpenAudio and SDL_SetVideoMode itself, so the game's calls
// come here first, are written down, and go on to SDL's own functions
// unchanged, but for the video modes a test has SDL refuse. The game has no
// switch for tests; only this program's link differs.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <vector>

namespace zorv::testing {

struct SdlSpy {
    int flips = 0;
    SDL_Surface* flipped = nullptr;
    // The flipped surface's pixels as they were when it was handed over, one
    // 0x00RRGGBB word per pixel, row by row.
    std::vector<std::uint32_t> flippedPixels;
    int audioOpens = 0;
    SDL_AudioSpec askedFor{};
    bool obtainedAskedFor = false;
    // Modes SDL_SetVideoMode returns no surface for, as a display that has
    // none such would.
    bool refuseFullScreen = false;
    bool refuseWindow = false;
};

SdlSpy& sdlSpy();

} // namespace zorv::testing
