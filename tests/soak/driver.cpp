// What the driver does alike on every platform: restarts, the clock, the
// guarded frame, the passes and the hashes. Its input and start-up go through
// SDL (driver_sdl.cpp) or a stand-in for the platform (driver_core.cpp).
#include "driver.hpp"

#include "common/common.hpp"
#include "driver_platform.hpp"
#include "game/game.hpp"
#include "render/render.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zorv::drive {

namespace {
// Words on either side of the frame that no drawing may touch. Wide enough
// that a rectangle or glyph row running off an edge lands in them.
constexpr std::size_t guardWords = 16 * screenWidth;
constexpr std::uint32_t guardWord = 0xA5C3E1F7u;

struct GuardedFrame {
    std::vector<std::uint32_t> words =
        std::vector<std::uint32_t>(guardWords + screenPixels + guardWords, guardWord);
    std::uint32_t* pixels() { return words.data() + guardWords; }
};

GuardedFrame& guarded() {
    static GuardedFrame frame;
    return frame;
}

std::uint32_t now = 0;

// The pacing sleep after the catch-up wakes the loop just after the next tick
// falls due, or is skipped; never a wait handed to SDL as a huge unsigned
// number.
void checkPacing() {
    const std::uint32_t next = nextTickMoment();
    const std::uint32_t sleep = pacingSleep(next, readClock);
    if (sleep != 0 && readClock() + sleep != next + tickLength / 2) {
        std::fprintf(stderr, "pacing would sleep %u ms at %u with the next tick at %u\n", sleep,
                     readClock(), next);
        std::abort();
    }
}

// The values start-up finds at their start values and a new game leaves as
// they were.
void resetStartValues() {
    gameState = Title;
    currentWorld = 0;
    musicOn = 1;
    facing = 0;
    tickCount = 0;
    playerMissing = 0;
    highScore = 0;
    staticSeed = 0;
    explosionEnvelope = 0;
    rumbleEnvelope = 0;
    chimeEnvelope = 0;
    setClock(0);
}

// What a restart builds from its seed, kept to be put back.
struct Restart {
    bool made = false;
    std::uint32_t seed = 0;
    WorldSet worlds{};
    std::array<std::uint8_t, screenPixels> background{};
    std::array<std::int16_t, noiseTableSize> noise{};
    std::int32_t cameraX = 0, cameraY = 0, cameraTargetX = 0, cameraTargetY = 0;
    std::int32_t cordsLinked = 0;
    std::uint32_t backgroundSeed = 0, noiseTableSeed = 0;
};

void keepRestart(Restart& kept, std::uint32_t seed) {
    kept.made = true;
    kept.seed = seed;
    kept.worlds = worlds;
    kept.background = backgroundTexture;
    for (int i = 0; i < noiseTableSize; ++i) kept.noise[i] = noiseTable[i];
    kept.cameraX = cameraX;
    kept.cameraY = cameraY;
    kept.cameraTargetX = cameraTargetX;
    kept.cameraTargetY = cameraTargetY;
    kept.cordsLinked = cordsLinked;
    kept.backgroundSeed = backgroundSeed;
    kept.noiseTableSeed = noiseTableSeed;
}

void bringBack(const Restart& kept) {
    worlds = kept.worlds;
    backgroundTexture = kept.background;
    for (int i = 0; i < noiseTableSize; ++i) noiseTable[i] = kept.noise[i];
    cameraX = kept.cameraX;
    cameraY = kept.cameraY;
    cameraTargetX = kept.cameraTargetX;
    cameraTargetY = kept.cameraTargetY;
    cordsLinked = kept.cordsLinked;
    backgroundSeed = kept.backgroundSeed;
    noiseTableSeed = kept.noiseTableSeed;
}

} // namespace

int catchUpAfter(std::uint32_t elapsedMilliseconds) {
    const std::uint32_t before = ticksRun;
    advanceClock(elapsedMilliseconds);
    nextTickMoment() = catchUp(nextTickMoment(), readClock);
    checkPacing();
    return static_cast<int>(ticksRun - before);
}

void restartFrom(std::uint32_t seed) {
    resetInput();
    seedRandom(seed);
    generateBackground();
    newGame();
    resetStartValues();
}

void restartQuicklyFrom(std::uint32_t seed) {
    static Restart kept;
    if (!kept.made || kept.seed != seed) {
        restartFrom(seed);
        keepRestart(kept, seed);
    } else {
        resetInput();
        bringBack(kept);
        resetStartValues();
    }
    seedRandom(seed);
}

void pressKey(int key) {
    queueKeyEvent(key, true);
    holdKey(key, true);
}

void releaseKey(int key) {
    queueKeyEvent(key, false);
    holdKey(key, false);
}

std::uint32_t readClock() { return now; }
void advanceClock(std::uint32_t milliseconds) { now += milliseconds; }
void setClock(std::uint32_t milliseconds) {
    now = milliseconds;
    nextTickMoment() = milliseconds;
}

int runPass(std::uint32_t elapsedMilliseconds) {
    framePixels = guarded().pixels();
    drawFrame();
    return catchUpAfter(elapsedMilliseconds);
}

bool frameStayedInside() {
    std::vector<std::uint32_t>& words = guarded().words;
    const auto isGuard = [](std::uint32_t w) { return w == guardWord; };
    const bool before = std::all_of(words.begin(), words.begin() + guardWords, isGuard);
    const bool after = std::all_of(words.end() - guardWords, words.end(), isGuard);
    std::fill(words.begin(), words.begin() + guardWords, guardWord);
    std::fill(words.end() - guardWords, words.end(), guardWord);
    return before && after;
}

const std::uint32_t* frame() { return guarded().pixels(); }

std::uint64_t hashBytes(const void* data, std::size_t length, std::uint64_t hash) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

std::uint64_t frameHash() { return hashBytes(frame(), screenPixels * sizeof(std::uint32_t)); }

std::uint64_t worldHash(int world) { return hashBytes(worlds[world].data(), cellCount); }

} // namespace zorv::drive
