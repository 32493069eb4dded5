// What a kept run holds, field by field: written from the game's values and
// put back into them. The background and the noise table are 300 KB and
// 128 KB of art drawn from the generator, so what is kept of them is the
// generator's state they were drawn from, and a restore draws them again.
#include "common/common.hpp"
#include "game/game.hpp"
#include "keep/format.hpp"
#include "keep/keep.hpp"
#include "render/render.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace zorv {

namespace {
using keptBytesAt::putWord;
using keptBytesAt::word;

constexpr std::size_t offsetOf(std::string_view name) {
    for (const KeptField& field : keptFields)
        if (name == field.name) return field.offset;
    throw "no such kept field";
}

struct PlainValue {
    const char* name;
    std::int32_t* value;
};
const std::array<PlainValue, 10> plainValues{{
    {"gameState", &gameState},
    {"facing", &facing},
    {"tickCount", &tickCount},
    {"cameraX", &cameraX},
    {"cameraY", &cameraY},
    {"cameraTargetX", &cameraTargetX},
    {"cameraTargetY", &cameraTargetY},
    {"playerMissing", &playerMissing},
    {"cordsLinked", &cordsLinked},
    {"highScore", &highScore},
}};

// The values the audio thread shares, and the sound's own.
struct SharedValue {
    const char* name;
    std::atomic<std::int32_t>* value;
};
const std::array<SharedValue, 6> sharedValues{{
    {"currentWorld", &currentWorld},
    {"musicOn", &musicOn},
    {"sampleClock", &sampleClock},
    {"explosionEnvelope", &explosionEnvelope},
    {"rumbleEnvelope", &rumbleEnvelope},
    {"chimeEnvelope", &chimeEnvelope},
}};

constexpr std::size_t worldsAt = offsetOf("worlds");
constexpr std::size_t staticSeedAt = offsetOf("staticSeed");
constexpr std::size_t generatorAt = offsetOf("randomGenerator");
constexpr std::size_t backgroundAt = offsetOf("backgroundSeed");
constexpr std::size_t noiseAt = offsetOf("noiseTableSeed");
constexpr std::size_t heldAt = offsetOf("heldKeys");
constexpr std::size_t queuedAt = offsetOf("queuedEvents");
constexpr std::size_t slotsAt = offsetOf("queuedEventSlots");

std::size_t slotAt(int n) { return slotsAt + static_cast<std::size_t>(n) * keptEventBytes; }

std::int32_t signedWord(const std::uint8_t* bytes, std::string_view name) {
    return static_cast<std::int32_t>(word(bytes, offsetOf(name)));
}

void keepKeys(std::uint8_t* bytes) {
    for (int key = 0; key < keyCount; ++key)
        bytes[heldAt + static_cast<std::size_t>(key)] = isKeyHeld(key) ? 1 : 0;
    const int queued = queuedKeyEvents();
    bytes[queuedAt] = static_cast<std::uint8_t>(queued);
    for (int n = 0; n < queued; ++n) {
        const KeyEvent event = queuedKeyEvent(n);
        bytes[slotAt(n)] = event.pressed ? 1 : 0;
        putWord(bytes, slotAt(n) + 1, static_cast<std::uint32_t>(event.key));
    }
}

void restoreKeys(const std::uint8_t* bytes) {
    clearKeyEvents();
    for (int key = 0; key < keyCount; ++key)
        if (bytes[heldAt + static_cast<std::size_t>(key)] != 0) holdKey(key, true);
    for (int n = 0; n < bytes[queuedAt]; ++n)
        queueKeyEvent(
            {bytes[slotAt(n)] != 0, static_cast<std::int32_t>(word(bytes, slotAt(n) + 1))});
}

// The art again from the states it was drawn from, and then the generator
// where the run left it.
void drawArtAgain(const std::uint8_t* bytes) {
    seedRandom(word(bytes, backgroundAt));
    generateBackground();
    seedRandom(word(bytes, noiseAt));
    generateNoiseTable();
    seedRandom(word(bytes, generatorAt));
}

bool isOneOf(std::int32_t value, std::initializer_list<std::int32_t> allowed) {
    for (std::int32_t a : allowed)
        if (value == a) return true;
    return false;
}

bool isFlag(std::uint8_t byte) { return byte <= 1; }

// Values the game itself never holds between two passes: a kept run with
// one is not this game's, whatever its check says.
bool valuesAreTheGames(const std::uint8_t* bytes) {
    if (!isOneOf(signedWord(bytes, "gameState"), {Playing, Title})) return false;
    if (!isOneOf(signedWord(bytes, "currentWorld"), {0, 1, 2, 16, 17, 18})) return false;
    if (!isOneOf(signedWord(bytes, "musicOn"), {0, 1})) return false;
    if (!isOneOf(signedWord(bytes, "facing"), {0, 1, 2, 3})) return false;
    if (!isOneOf(signedWord(bytes, "playerMissing"), {0, 1})) return false;
    for (int key = 0; key < keyCount; ++key)
        if (!isFlag(bytes[heldAt + static_cast<std::size_t>(key)])) return false;
    const int queued = bytes[queuedAt];
    if (queued > keyQueueLength) return false;
    for (int n = 0; n < queued; ++n)
        if (!isFlag(bytes[slotAt(n)])) return false;
    for (std::size_t at = slotAt(queued); at < slotAt(keyQueueLength); ++at)
        if (bytes[at] != 0) return false;
    return true;
}
} // namespace

void keepRun(KeptRun& kept) {
    kept.fill(0);
    std::uint8_t* bytes = kept.data();
    std::memcpy(bytes + worldsAt, worlds.data(), sizeof worlds);
    for (const PlainValue& v : plainValues)
        putWord(bytes, offsetOf(v.name), static_cast<std::uint32_t>(*v.value));
    for (const SharedValue& v : sharedValues)
        putWord(bytes, offsetOf(v.name), static_cast<std::uint32_t>(v.value->load()));
    putWord(bytes, staticSeedAt, staticSeed);
    putWord(bytes, generatorAt, randomGeneratorState());
    putWord(bytes, backgroundAt, backgroundSeed);
    putWord(bytes, noiseAt, noiseTableSeed);
    keepKeys(bytes);
    sealKeptRun(kept);
}

bool restoreRun(const std::uint8_t* bytes, std::size_t length) {
    if (!keptBytesAt::headerHolds(bytes, length) || !valuesAreTheGames(bytes)) return false;
    std::memcpy(worlds.data(), bytes + worldsAt, sizeof worlds);
    for (const PlainValue& v : plainValues) *v.value = signedWord(bytes, v.name);
    for (const SharedValue& v : sharedValues) v.value->store(signedWord(bytes, v.name));
    staticSeed = word(bytes, staticSeedAt);
    restoreKeys(bytes);
    drawArtAgain(bytes);
    return true;
}

} // namespace zorv
