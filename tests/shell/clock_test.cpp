/*
 * Tests catchUp and pacingSleep against a scripted clock. A test loads readings with script,
 * passes scriptedClock to the function, then checks the ticks counted, the next tick's time or the
 * sleep returned. The readings are shared by the whole file, so a test loads its own before each
 * call. Times are unsigned 32-bit milliseconds, and several cases cross the wrap to zero.
 */
#include "common/common.hpp"
#include "shell/shell.hpp"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace zorv::testing {
namespace {

// A clock that returns the scripted readings one by one and then stays on
// the last: a pass reads the clock once per test of the catch-up.
std::vector<std::uint32_t> readings;
std::size_t readingsTaken = 0;

// Needs at least one reading loaded, since the fallback index is size() - 1. The count runs on
// past the end, so it shows how often the clock was read.
std::uint32_t scriptedClock() {
    const std::size_t i = readingsTaken < readings.size() ? readingsTaken : readings.size() - 1;
    ++readingsTaken;
    return readings[i];
}

void script(std::vector<std::uint32_t> r) {
    readings = std::move(r);
    readingsTaken = 0;
}

class CatchUp : public ::testing::Test {
  protected:
    void SetUp() override {
        gameState = Title; // ticks only ease the camera
        tickCount = 0;
    }
};

struct CatchUpCase {
    const char* what;
    std::uint32_t next;
    std::uint32_t now;
    int ticks;
};

constexpr std::uint32_t nearWrap = 0xFFFFFFF0u;

TEST_F(CatchUp, RunsEveryDueTickAndNoMore) {
    // A tick runs while now is strictly past next, which then moves on by 33. In the stall row
    // 2000 is past 1000, 1033 and so on up to 1990: 31 ticks, leaving next at 2023.
    constexpr std::array<CatchUpCase, 8> cases{{
        {"not yet due", 1000, 999, 0},
        {"due exactly now is not yet past", 1000, 1000, 0},
        {"one past", 1000, 1001, 1},
        {"just under two steps", 1000, 1033, 1},
        {"a stall of a second", 1000, 2000, 31},
        {"across the wrap", nearWrap, 0x30u, 2},
        {"clock just before the wrap, tick just after", 0x10u, nearWrap, 0},
        {"due right at the wrap", 0xFFFFFFFFu, 0u, 1},
    }};
    for (const CatchUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        script({c.now});
        tickCount = 0;
        const std::uint32_t next = catchUp(c.next, scriptedClock);
        EXPECT_EQ(tickCount, c.ticks);
        EXPECT_EQ(next, c.next + 33u * static_cast<std::uint32_t>(c.ticks));
        EXPECT_FALSE(isPast(c.now, next)) << "the next tick lies ahead";
    }
}

TEST_F(CatchUp, ReadsTheClockAfreshForEveryTest) {
    // The clock moves on while the ticks run: each test sees the new time.
    script({1001, 1040, 1070, 1070});
    // 1001 is past 1000, 1040 past 1033 and 1070 past 1066; the fourth reading is not past 1099
    // and ends the loop.
    const std::uint32_t next = catchUp(1000, scriptedClock);
    EXPECT_EQ(tickCount, 3);
    EXPECT_EQ(next, 1099u);
    EXPECT_EQ(readingsTaken, 4u);
}

TEST_F(CatchUp, KeepsOneTickPer33msOverAnHourOfPasses) {
    // A pass every 20 ms, with one stall of 700 ms, starting near the wrap.
    std::uint32_t next = nearWrap - 100000u;
    std::uint32_t now = next;
    for (int pass = 0; pass < 180000; ++pass) {
        now += pass == 9000 ? 700u : 20u;
        script({now});
        next = catchUp(next, scriptedClock);
    }
    const std::uint32_t elapsed = now - (nearWrap - 100000u);
    // One tick for each multiple of 33 below elapsed, zero included: 3600679 / 33 + 1 = 109112.
    EXPECT_EQ(static_cast<std::uint32_t>(tickCount), (elapsed - 1u) / 33u + 1u);
}

struct PacingCase {
    const char* what;
    std::uint32_t next;
    std::uint32_t first;
    std::uint32_t second;
    std::uint32_t sleep;
};

TEST(Pacing, SleepsUntilJustAfterTheNextTickAndNeverNegative) {
    // The nonzero rows equal next + 16 - second, as in 1000 + 16 - 990 = 26. At 1020 that gives
    // -4, which has to come out as 0, not as a huge unsigned sleep.
    constexpr std::array<PacingCase, 7> cases{{
        {"on time", 1000, 990, 990, 26},
        {"the second reading decides the amount", 1000, 990, 1000, 16},
        {"held up between the readings", 1000, 1010, 1020, 0},
        {"a whole tick late", 1000, 1033, 1033, 0},
        {"just inside the tick", 1000, 1032, 1032, 0},
        {"across the wrap", 5, 0xFFFFFFFAu, 0xFFFFFFFAu, 27},
        {"tick right at the wrap", 0, 0xFFFFFFF0u, 0xFFFFFFF0u, 32},
    }};
    for (const PacingCase& c : cases) {
        SCOPED_TRACE(c.what);
        script({c.first, c.second});
        EXPECT_EQ(pacingSleep(c.next, scriptedClock), c.sleep);
    }
}

} // namespace
} // namespace zorv::testing
