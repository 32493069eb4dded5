// A run kept as bytes and brought back exactly: the three worlds, every value
// the game reads, the generator, the held keys and queued events, and the
// sound's clock and envelopes, with what rebuilds the background and the noise
// table. No platform here: a platform layer that can keep bytes somewhere (the
// web page, in its tab) stores and loads them; the desktop keeps nothing.
#pragma once

#include "common/common.hpp"
#include "game/game.hpp"
#include "world/world.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zorv {

// Bumped whenever what is kept, or how, changes: a kept run of any other
// format is refused.
inline constexpr std::uint32_t keptFormat = 1;

// The header: a mark, the format, the whole length and a checksum over the
// fields after it, each a little-endian 32-bit word.
inline constexpr std::size_t keptHeaderBytes = 16;
inline constexpr std::uint32_t keptMark = 0x4b525a50; // "PZRK" in the bytes

// One field of a kept run: what it holds, and where, in bytes.
struct KeptField {
    const char* name;
    std::size_t size;
    std::size_t offset;
};

inline constexpr std::size_t keptEventBytes = 5; // pressed, then the key code

// The fields in the order they are kept. Multi-byte values are little-endian
// words; the queue is its length and then every slot, those past it zero.
inline constexpr std::array<KeptField, 24> keptFields = [] {
    std::array<KeptField, 24> fields{{
        {"worlds", sizeof(WorldSet), 0},
        {"gameState", 4, 0},
        {"currentWorld", 4, 0},
        {"musicOn", 4, 0},
        {"facing", 4, 0},
        {"tickCount", 4, 0},
        {"cameraX", 4, 0},
        {"cameraY", 4, 0},
        {"cameraTargetX", 4, 0},
        {"cameraTargetY", 4, 0},
        {"playerMissing", 4, 0},
        {"cordsLinked", 4, 0},
        {"highScore", 4, 0},
        {"staticSeed", 4, 0},
        {"randomGenerator", 4, 0},
        {"backgroundSeed", 4, 0},
        {"noiseTableSeed", 4, 0},
        {"sampleClock", 4, 0},
        {"explosionEnvelope", 4, 0},
        {"rumbleEnvelope", 4, 0},
        {"chimeEnvelope", 4, 0},
        {"heldKeys", keyCount, 0},
        {"queuedEvents", 1, 0},
        {"queuedEventSlots", keyQueueLength * keptEventBytes, 0},
    }};
    std::size_t at = keptHeaderBytes;
    for (KeptField& field : fields) {
        field.offset = at;
        at += field.size;
    }
    return fields;
}();

// The length of every kept run of this format.
inline constexpr std::size_t keptBytes = keptFields.back().offset + keptFields.back().size;
using KeptRun = std::array<std::uint8_t, keptBytes>;

// Writes the whole game into bytes, sealed. Game thread, between passes.
void keepRun(KeptRun& bytes);

// Puts the game back exactly as the bytes say, and returns true; or, when
// they are of another length or format, fail their check or hold a value the
// game never holds, touches nothing and returns false. Rebuilds the
// background and the noise table. Game thread, between passes.
bool restoreRun(const std::uint8_t* bytes, std::size_t length);

// Writes the header over bytes whose fields were changed in place (tests).
void sealKeptRun(KeptRun& bytes);

} // namespace zorv
