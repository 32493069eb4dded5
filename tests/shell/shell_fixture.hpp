// A started game on SDL's dummy drivers, with the shared values of a fresh
// run, and the means to press and hold keys as SDL would report them.
#pragma once

#include "common/common.hpp"
#include "shell/shell.hpp"
#include "world/world.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

namespace zorv::testing {

class StartedGame : public ::testing::Test {
  protected:
    void SetUp() override {
        videoFlags = 0;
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
