/*
 * Checks arrow reading, the random generator and the start values of shared state. The arrow tests
 * point keyState at arrays of their own and set facing before a call, so that a write, or its
 * absence, shows. keyState still points there after a test ends, so those arrays must be static.
 */
#include "common/common.hpp"

#include <array>
#include <gtest/gtest.h>
#include <initializer_list>

namespace zorv {
namespace {

struct HeldArrows {
    std::initializer_list<int> keys;
    // A cell index offset: one row is 64 cells, so up is -64.
    int step;
    std::int32_t facing;
};

TEST(ReadDirection, RightBeatsLeftBeatsDownBeatsUp) {
    const HeldArrows cases[] = {
        {{keyUp}, -64, 0},
        {{keyDown}, 64, 1},
        {{keyLeft}, -1, 2},
        {{keyRight}, 1, 3},
        {{keyUp, keyDown}, 64, 1},
        {{keyDown, keyLeft}, -1, 2},
        {{keyUp, keyLeft, keyRight}, 1, 3},
        {{keyUp, keyDown, keyLeft, keyRight}, 1, 3},
    };
    static std::array<std::uint8_t, keyCount> keys;
    for (const HeldArrows& c : cases) {
        keys.fill(0);
        for (int k : c.keys) keys[k] = 1;
        keyState = keys.data();
        // No case expects 99, so a call that leaves facing alone fails.
        facing = 99;
        EXPECT_EQ(readDirection(), c.step);
        EXPECT_EQ(facing, c.facing);
    }
}

TEST(ReadDirection, NoArrowKeepsFacingAndOtherKeysDoNotCount) {
    constexpr int keypad8 = 264; // the keypad's up, which is no arrow
    static std::array<std::uint8_t, keyCount> keys{};
    keys[keyTab] = keys[keySpace] = keys['w'] = keys[keypad8] = 1;
    keyState = keys.data();
    facing = 2;
    EXPECT_EQ(readDirection(), 0);
    EXPECT_EQ(facing, 2);
}

TEST(Random, SameSeedSameSequenceAndEveryDrawInRange) {
    seedRandom(12345);
    std::array<int, 64> first{};
    for (int& r : first) r = nextRandom();
    seedRandom(12345);
    for (int r : first) EXPECT_EQ(nextRandom(), r);

    // The callers mask draws with 3, 15, 63 and 4095: every low bit must vary.
    seedRandom(7);
    // seenOr gathers bits that were ever 1, seenAnd keeps those that were 1 in every draw; 0x7FFF
    // and 0 at the end mean all 15 bits took both values.
    int seenOr = 0, seenAnd = 0x7FFF;
    for (int i = 0; i < 100000; ++i) {
        const int r = nextRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        seenOr |= r;
        seenAnd &= r;
    }
    EXPECT_EQ(seenOr, 0x7FFF);
    EXPECT_EQ(seenAnd, 0);
}

TEST(Random, LowBitsAreEvenlySpread) {
    seedRandom(99);
    std::array<int, 16> counts{};
    constexpr int draws = 160000;
    for (int i = 0; i < draws; ++i) ++counts[nextRandom() & 15];
    for (int c : counts) {
        // An even spread gives 10000 a value; 9001 to 10999 pass.
        EXPECT_GT(c, draws / 16 * 9 / 10);
        EXPECT_LT(c, draws / 16 * 11 / 10);
    }
}

// Holds only if nothing run earlier in the process has changed these values.
TEST(SharedValues, StartValues) {
    EXPECT_EQ(gameState, GameState::Title);
    EXPECT_EQ(currentWorld, 0);
    EXPECT_EQ(musicOn, 1);
    EXPECT_EQ(tickCount, 0);
    EXPECT_EQ(cameraX, 0);
    EXPECT_EQ(cameraTargetY, 0);
}

} // namespace
} // namespace zorv
