// What the game handed to SDL, seen from inside this test program: it defines
// SDL_Flip and SDL_OpenAudio itself, so the game's calls come here first, are
// written down, and go on to SDL's own functions unchanged. The game has no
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
};

SdlSpy& sdlSpy();

} // namespace zorv::testing
