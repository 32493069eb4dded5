// The values that several subsystems read, the game's one random generator and
// the held-key array. Everything here lives for the whole run on the game
// thread, except the atomics, which the audio thread reads too.
#pragma once

#include <atomic>
#include <cstdint>

// The hot pixel and sample loops are built twice, for AVX2 and for any x86-64
// processor, and one is picked at start. An ELF loader picks it (an indirect
// function); elsewhere (Windows) the loop's first call asks the processor,
// and every call goes through that answer. The thread sanitizer would
// instrument the loader's picker, which runs before the sanitizer is set up,
// so its builds (and other processors) keep the one plain version.
//
//     ZORV_VECTOR_LOOP(fillRect, (int x0, int y0, int x1, int y1, std::uint32_t colour),
//                      (x0, y0, x1, y1, colour)) { ... }
//
// defines void fillRect(...) so: its parameters, then the names that pass
// them on.
#if defined(__SANITIZE_THREAD__)
#define ZORV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZORV_THREAD_SANITIZER 1
#endif
#endif
#if defined(__x86_64__) && defined(__ELF__) && !defined(ZORV_THREAD_SANITIZER)
#define ZORV_VECTOR_LOOP(name, params, args)                                                       \
    __attribute__((target_clones("avx2", "default"))) void name params
#elif defined(__x86_64__) && defined(__GNUC__) && !defined(ZORV_THREAD_SANITIZER)
#define ZORV_VECTOR_LOOP(name, params, args)                                                       \
    [[gnu::always_inline]] inline void name##Loop params;                                          \
    [[gnu::target("avx2")]] void name##Avx2 params { name##Loop args; }                            \
    void name params {                                                                             \
        if (::zorv::processorHasAvx2())                                                            \
            name##Avx2 args;                                                                       \
        else                                                                                       \
            name##Loop args;                                                                       \
    }                                                                                              \
    [[gnu::always_inline]] inline void name##Loop params
namespace zorv {
inline bool processorHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
} // namespace zorv
#else
#define ZORV_VECTOR_LOOP(name, params, args) void name params
#endif

namespace zorv {

// What the main loop draws and whether the input step plays. Held in
// `gameState` as a plain integer: the game is in play while it is <= 4.
enum GameState : std::int32_t {
    Playing = 0,
    Linked = 1, // only between a linking push and the end of that input step
    Title = 5,
    Quit = 6,
};

// Written by the input step and the move step; read by the main loop, the
// simulation (no rumble on the title screen) and the screens.
extern std::int32_t gameState;

// The shown and steered world, 0 red, 1 green, 2 blue; while the world-switch
// key is held it carries the latch flag 16 (16..18). Read by the audio thread.
extern std::atomic<std::int32_t> currentWorld;

// 1 while the music plays; the M key flips it. Read by the audio thread.
extern std::atomic<std::int32_t> musicOn;

// The last arrow direction: 0 up, 1 down, 2 left, 3 right. Turns the player
// sprite.
extern std::int32_t facing;

// 33 ms ticks since the last game start or return to the title.
extern std::int32_t tickCount;

// Scroll of the world view in pixels, and the values the camera eases toward.
extern std::int32_t cameraX;
extern std::int32_t cameraY;
extern std::int32_t cameraTargetX;
extern std::int32_t cameraTargetY;

// The game's one random generator. seedRandom starts a repeatable sequence
// (start-up seeds it from the clock); nextRandom returns 0..32767.
void seedRandom(std::uint32_t seed);
int nextRandom();
// The generator's whole state: seedRandom with it goes on with the same
// draws. Read by whatever must build the same art again later.
std::uint32_t randomGeneratorState();

// The game's key codes. They carry SDL 1.2's values, which the desktop
// shell checks at compile time; every platform layer translates its own keys
// into them. Letters and digits are their lower-case ASCII codes.
inline constexpr int keyUnknown = 0;
inline constexpr int keyTab = 9;
inline constexpr int keyReturn = 13;
inline constexpr int keyEscape = 27;
inline constexpr int keySpace = 32;
inline constexpr int keyM = 'm';
inline constexpr int keyUp = 273;
inline constexpr int keyDown = 274;
inline constexpr int keyRight = 275;
inline constexpr int keyLeft = 276;

// Number of entries in the held-key array: one per key code.
inline constexpr int keyCount = 323;

// The held-key array, indexed by key code, nonzero while the key is held.
// The input step refreshes it from the platform; a test may point it at its own array
// of keyCount bytes. Never null: it starts on an array of released keys.
extern const std::uint8_t* keyState;

// The index step of the held arrow key (-64 up, 64 down, -1 left, 1 right, 0
// none), Right before Left before Down before Up; sets `facing` with the step
// and keeps it when no arrow is held. Called by the move step.
int readDirection();

} // namespace zorv
