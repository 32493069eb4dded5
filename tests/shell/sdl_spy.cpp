/*
 * SDL_Flip and SDL_OpenAudio write their arguments into the one record that sdlSpy() returns, then
 * call the library; SDL_SetVideoMode reads its refusal flags from that same record. Each looks up
 * the library's function on its first forwarded call and keeps the pointer in a static local.
 */
#include "sdl_spy.hpp"

#include <cstring>
#include <dlfcn.h>

namespace zorv::testing {

SdlSpy& sdlSpy() {
    static SdlSpy spy;
    return spy;
}

namespace {
// SDL's own function of that name, the next definition after this program's.
template <typename Function> Function sdlsOwn(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::vector<std::uint32_t> pixelsOf(SDL_Surface* s) {
    std::vector<std::uint32_t> pixels;
    // A surface that is not 32 bits deep gives an empty vector, so callers check the size before
    // indexing.
    if (s == nullptr || s->pixels == nullptr || s->format->BytesPerPixel != 4) return pixels;
    pixels.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
    const auto* rows = static_cast<const std::uint8_t*>(s->pixels);
    // Row by row, since pitch counts bytes and may exceed w * 4.
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&pixels[static_cast<std::size_t>(y * s->w)], rows + y * s->pitch,
                    static_cast<std::size_t>(s->w) * 4);
    for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}
} // namespace

} // namespace zorv::testing

// SDL.h declared both with C linkage, which these definitions keep.
int SDL_Flip(SDL_Surface* screen) {
    zorv::testing::SdlSpy& spy = zorv::testing::sdlSpy();
    ++spy.flips;
    spy.flipped = screen;
    // Copied before the real flip, which may change the surface's contents.
    spy.flippedPixels = zorv::testing::pixelsOf(screen);
    static const auto flip = zorv::testing::sdlsOwn<int (*)(SDL_Surface*)>("SDL_Flip");
    return flip(screen);
}

int SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained) {
    zorv::testing::SdlSpy& spy = zorv::testing::sdlSpy();
    ++spy.audioOpens;
    // Copied before the call, because SDL fills in fields of desired itself.
    if (desired != nullptr) spy.askedFor = *desired;
    spy.obtainedAskedFor = obtained != nullptr;
    static const auto open =
        zorv::testing::sdlsOwn<int (*)(SDL_AudioSpec*, SDL_AudioSpec*)>("SDL_OpenAudio");
    return open(desired, obtained);
}

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
    const zorv::testing::SdlSpy& spy = zorv::testing::sdlSpy();
    const bool fullScreen = (flags & SDL_FULLSCREEN) != 0;
    // A refused mode never reaches SDL, so the surface SDL already has stays current.
    if (fullScreen ? spy.refuseFullScreen : spy.refuseWindow) {
        SDL_SetError("refused by the test");
        return nullptr;
    }
    static const auto set =
        zorv::testing::sdlsOwn<SDL_Surface* (*)(int, int, int, Uint32)>("SDL_SetVideoMode");
    return set(width, height, bpp, flags);
}
