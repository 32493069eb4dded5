// A started game on SDL's dummy drivers, with the shared values of a fresh
// run, and the means to press and hold keys as SDL would report them.
#pragma once

#include "common/common.hpp"
#include "shell/shell.hpp"
#include "world/world.hpp"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>

namespace zorv::testing {

class StartedGame : public ::testing::Test {
  protected:
    void SetUp() override {
        videoFlags = 0;
        noteDesktop();
        ASSERT_EQ(startGame(), 0) << SDL_GetError();
        releaseAllKeys();
        drainEvents();
        gameState = Title;
        tickCount = 0;
        currentWorld = 0;
        musicOn = 1;
        playerMissing = 0;
    }

    void TearDown() override {
        releaseAllKeys();
        SDL_Quit();
        videoFlags = 0;
    }

    // The size of the dummy driver's desktop, which full screen takes.
    static inline int desktopWidth = 0;
    static inline int desktopHeight = 0;
    static void noteDesktop() {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        desktopWidth = SDL_GetVideoInfo()->current_w;
        desktopHeight = SDL_GetVideoInfo()->current_h;
        SDL_Quit();
    }

    // The screen pixel whose middle lies in the middle of the frame's pixel
    // (x, y), in the picture's place on the current surface: a pixel that
    // shows it wherever the picture is scaled up.
    static std::uint32_t shownPixel(int x, int y) {
        const PictureBox box = fullScreenBox(screenSurface->w, screenSurface->h);
        const int sx = box.x + (2 * x + 1) * box.width / (2 * 640);
        const int sy = box.y + (2 * y + 1) * box.height / (2 * 480);
        std::uint32_t pixel = 0;
        std::memcpy(&pixel,
                    static_cast<const std::uint8_t*>(screenSurface->pixels) +
                        sy * screenSurface->pitch + sx * 4,
                    4);
        return pixel & 0xFFFFFF;
    }

    static void pushEvent(Uint8 type, SDLKey key = SDLK_UNKNOWN) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
            event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = key;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }

    static void press(SDLKey key) { pushEvent(SDL_KEYDOWN, key); }

    // SDL's own held-key array, which the input step reads afresh each call.
    static void hold(SDLKey key, bool held = true) { SDL_GetKeyState(nullptr)[key] = held ? 1 : 0; }

    static void releaseAllKeys() {
        int count = 0;
        Uint8* keys = SDL_GetKeyState(&count);
        for (int k = 0; k < count; ++k) keys[k] = 0;
    }

    static int pendingEvents() {
        SDL_PumpEvents();
        SDL_Event scratch[64];
        return SDL_PeepEvents(scratch, 64, SDL_PEEKEVENT, SDL_ALLEVENTS);
    }

    static void drainEvents() {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {}
    }

    // A mark that newGame cannot leave in place: it rewrites every cell.
    static void markWorlds() { worlds[0][1000] = 0xEE; }
    static bool newGameRan() { return worlds[0][1000] != 0xEE; }
};

} // namespace zorv::testing
