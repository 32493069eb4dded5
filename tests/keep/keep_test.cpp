// A kept run comes back whole, or not at all: a restore gives back every
// value, the art and the keys, and any kept run that is not exactly one this
// build wrote is refused with the game left as it was.
#include "common/common.hpp"
#include "game/game.hpp"
#include "keep/keep.hpp"
#include "render/render.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>

namespace zorv {
namespace {

// Looks the name up in the table of fields, one by one. A misspelt name throws, which fails the
// test, instead of giving an offset that belongs to another field.
const KeptField& field(std::string_view name) {
    for (const KeptField& f : keptFields)
        if (name == f.name) return f;
    throw "no such field";
}

// Writes the low byte first and always four bytes, so the field must be four bytes wide: 0xFFFF
// goes in as FF FF 00 00.
void putWord(KeptRun& kept, std::string_view name, std::uint32_t value) {
    for (int b = 0; b < 4; ++b)
        kept[field(name).offset + static_cast<std::size_t>(b)] = value >> (8 * b) & 0xFF;
}

// A game some way in: a new game from a seed, then values as play leaves
// them, keys held and events waiting.
void playSomeGame(std::uint32_t seed) {
    seedRandom(seed);
    generateBackground();
    newGame();
    for (int step = 0; step < 20; ++step) simulateStep();
    gameState = Playing;
    currentWorld = 17;
    musicOn = 0;
    facing = 2;
    tickCount = 4321;
    cameraX = -1100;
    cameraY = 77;
    playerMissing = 1;
    cordsLinked = 3;
    highScore = 9;
    // The top bit is set here and the clock below is negative, so a value whose high byte or sign
    // were lost would not compare equal.
    staticSeed = 0xDEADBEEFu;
    sampleClock = -123456;
    explosionEnvelope = 65535;
    rumbleEnvelope = 4000;
    chimeEnvelope = -7;
    // Emptied first, so that the queue holds exactly the three events below, in this order; the
    // restore test counts them and reads the last.
    clearKeyEvents();
    holdKey(keyRight, true);
    holdKey(keySpace, true);
    queueKeyEvent({true, keyRight});
    queueKeyEvent({false, 'q'});
    // 400 does not fit in one byte: kept as its low byte alone it would come back as 144.
    queueKeyEvent({true, 400});
    nextRandom();
}

// Another game altogether, with every value elsewhere.
void playOtherGame() {
    seedRandom(99);
    generateBackground();
    newGame();
    gameState = Title;
    currentWorld = 0;
    musicOn = 1;
    facing = 0;
    tickCount = 1;
    playerMissing = 0;
    highScore = 0;
    staticSeed = 5;
    sampleClock = 0;
    explosionEnvelope = rumbleEnvelope = chimeEnvelope = 0;
    clearKeyEvents();
    // One event waits here against three in the kept run, so a restore that added to the queue
    // instead of replacing it would leave four.
    queueKeyEvent({true, keyTab});
}

struct Art {
    std::array<std::uint8_t, screenPixels> background;
    std::array<std::int16_t, noiseTableSize> noise;
};

// Copies the art, so the result stays as it was when another game draws its own background.
std::unique_ptr<Art> artNow() {
    auto art = std::make_unique<Art>();
    art->background = backgroundTexture;
    for (int i = 0; i < noiseTableSize; ++i)
        art->noise[static_cast<std::size_t>(i)] = noiseTable[i];
    return art;
}

// SetUp runs before each test on a new fixture, so every test starts with the first game in play
// and its run in kept, whatever an earlier test did to those bytes.
class KeptRunTest : public ::testing::Test {
  protected:
    KeptRun kept{};
    void SetUp() override {
        playSomeGame(20261222);
        keepRun(kept);
    }
};

TEST_F(KeptRunTest, RestoresEveryValueTheArtAndTheKeys) {
    // Art and generator state must be noted before the other game replaces them.
    const auto art = artNow();
    const std::uint32_t nextDraws = randomGeneratorState();
    playOtherGame();
    ASSERT_TRUE(restoreRun(kept.data(), kept.size()));
    // Keeping the restored game again lets each field be compared by its bytes, and a mismatch
    // names the field.
    KeptRun again{};
    keepRun(again);
    for (const KeptField& f : keptFields)
        EXPECT_EQ(0, std::memcmp(kept.data() + f.offset, again.data() + f.offset, f.size))
            << f.name;
    EXPECT_EQ(art->background, backgroundTexture);
    EXPECT_EQ(art->noise, artNow()->noise);
    EXPECT_EQ(nextDraws, randomGeneratorState());
    EXPECT_EQ(3, queuedKeyEvents());
    EXPECT_EQ(400, queuedKeyEvent(2).key);
    EXPECT_TRUE(isKeyHeld(keySpace));
}

// Refused, and the game is exactly the other one still.
void expectRefused(const std::uint8_t* bytes, std::size_t length) {
    // The game is compared through two kept runs, so keeping an unchanged game twice must give the
    // same bytes.
    KeptRun before{};
    keepRun(before);
    EXPECT_FALSE(restoreRun(bytes, length));
    KeptRun after{};
    keepRun(after);
    EXPECT_EQ(before, after);
}

TEST_F(KeptRunTest, AnyByteChangedIsRefused) {
    playOtherGame();
    KeptRun before{};
    keepRun(before);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            // None of the flips is zero, so the byte always changes, and the same flip again below
            // puts it back for the next trial.
            kept[i] ^= flip;
            EXPECT_FALSE(restoreRun(kept.data(), kept.size())) << "byte " << i;
            kept[i] ^= flip;
        }
    }
    KeptRun after{};
    keepRun(after);
    EXPECT_EQ(before, after);
}

TEST_F(KeptRunTest, AnyOtherLengthIsRefused) {
    playOtherGame();
    std::array<std::uint8_t, keptBytes + 1> longer{};
    std::memcpy(longer.data(), kept.data(), kept.size());
    // The buffer starts with a whole valid run, so one byte too many must be refused on length
    // alone.
    for (std::size_t length : {std::size_t{0}, std::size_t{15}, keptBytes - 1, keptBytes + 1})
        expectRefused(longer.data(), length);
    expectRefused(nullptr, keptBytes);
}

TEST_F(KeptRunTest, AnotherFormatIsRefused) {
    playOtherGame();
    for (std::uint32_t format : {keptFormat - 1, keptFormat + 1}) {
        KeptRun other = kept;
        // The format is a word at bytes 4 to 7, low byte first.
        for (int b = 0; b < 4; ++b)
            other[4 + static_cast<std::size_t>(b)] = format >> (8 * b) & 0xFF;
        expectRefused(other.data(), other.size());
    }
}

// Values only a fault could keep, with a check that holds.
struct Unheld {
    const char* field;
    // Byte within the field; not used for four-byte fields, which are written whole.
    std::size_t at;
    std::uint32_t value;
};
// Several lie just past a range: worlds are 0 to 2 and 16 to 18, so 3 and 19 are tried, and facing
// ends at 3.
constexpr Unheld unheld[] = {
    {"gameState", 0, Quit},       {"gameState", 0, Linked},    {"currentWorld", 0, 3},
    {"currentWorld", 0, 19},      {"musicOn", 0, 2},           {"facing", 0, 4},
    {"playerMissing", 0, 0xFFFF}, {"heldKeys", keyRight, 2},   {"queuedEvents", 0, 129},
    {"queuedEventSlots", 0, 2},   {"queuedEventSlots", 15, 1},
};

TEST_F(KeptRunTest, ValuesTheGameNeverHoldsAreRefused) {
    playOtherGame();
    for (const Unheld& u : unheld) {
        KeptRun odd = kept;
        if (field(u.field).size == 4) {
            putWord(odd, u.field, u.value);
        } else {
            odd[field(u.field).offset + u.at] = static_cast<std::uint8_t>(u.value);
        }
        // Without a new seal the changed bytes would be refused as damage, and the value itself
        // would never be tested.
        sealKeptRun(odd);
        SCOPED_TRACE(u.field);
        expectRefused(odd.data(), odd.size());
    }
}

} // namespace
} // namespace zorv
