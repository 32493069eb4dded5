// Long stalls of the game thread (a slow machine, a dragged window, a laptop
// lid): afterwards the catch-up runs every tick that fell due, back to back,
// and the game goes on at one tick per 33 ms, also when the stall spans the
// wrap of SDL's 32-bit millisecond clock.

#include "common/common.hpp"
#include "driver.hpp"
#include "shell/shell.hpp"
#include "world/world.hpp"

#include <SDL.h>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace zorv {
namespace {

constexpr std::uint32_t minute = 60'000;
constexpr std::uint32_t lastReading = std::numeric_limits<std::uint32_t>::max();
// Ticks due after a stall of a minute: one for each 33 ms step that the next
// tick needs to pass the clock.
constexpr int ticksInAMinute = (minute - 1) / tickLength + 1;

class Stall : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { drive::startHeadless(); }
    static void TearDownTestSuite() { SDL_Quit(); }
    void SetUp() override { drive::restartFrom(99); }

    // A game in play with the figure walking right, a few ticks in.
    static void playWalkingRight() {
        drive::pressKey(SDLK_a);
        drive::runPass(tickLength);
        drive::holdKey(SDLK_RIGHT, true);
        for (int n = 0; n < 8; ++n) drive::runPass(tickLength);
        ASSERT_EQ(gameState, Playing);
    }
};

struct StallCase {
    const char* name;
    std::uint32_t clockAtStall; // the clock, and the tick due, when the thread stops
    std::uint32_t length;
};

// From the start of the clock, ending before, across and exactly at its wrap,
// and a stall that begins as the clock wraps.
constexpr std::array<StallCase, 5> stalls{{
    {"early in the run", 1000, minute},
    {"across the wrap", lastReading - minute / 2, minute},
    {"ending on the last reading", lastReading - minute, minute},
    {"starting on the last reading", lastReading, minute},
    {"of a second just before the wrap", lastReading - 2000, 1000},
}};

TEST_F(Stall, RunsTheDueTicksBackToBackAndTheGameGoesOn) {
    for (const StallCase& stall : stalls) {
        SCOPED_TRACE(stall.name);
        drive::restartFrom(99);
        drive::setClock(stall.clockAtStall);
        playWalkingRight();
        const std::int32_t ticksBefore = tickCount;
        const int expected = static_cast<int>((stall.length - 1) / tickLength + 1);
        EXPECT_EQ(drive::runPass(stall.length), expected);
        EXPECT_EQ(tickCount - ticksBefore, expected);
        // The next tick falls due after the clock, not 49 days away.
        EXPECT_TRUE(isPast(nextTick + 1, drive::readClock()));
        EXPECT_FALSE(isPast(nextTick, drive::readClock() + tickLength));
        for (int n = 0; n < 20; ++n) ASSERT_EQ(drive::runPass(tickLength), 1) << "pass " << n;
        EXPECT_EQ(gameState, Playing);
    }
}

TEST_F(Stall, OfAMinuteRunsTheSimulationThroughIt) {
    playWalkingRight();
    constexpr int burning = 10 * worldSide + 10;
    for (World& w : worlds) w[burning] = ExplosionStart;
    const std::int32_t ticksBefore = tickCount;
    EXPECT_EQ(drive::runPass(minute), ticksInAMinute);
    EXPECT_EQ(tickCount - ticksBefore, ticksInAMinute);
    // The simulation ran on every fourth of those ticks: the fire burnt out.
    for (const World& w : worlds) EXPECT_EQ(w[burning], Empty);
    EXPECT_EQ(gameState, Playing);
    EXPECT_EQ(drive::runPass(tickLength), 1);
}

// The catch-up reads the clock afresh for every tick, so the time the ticks
// themselves take is caught up too, and the loop still ends.
std::uint32_t slowClockNow = 0;
std::uint32_t slowClock() { return slowClockNow++; }

TEST_F(Stall, CatchUpReadsTheClockForEveryTick) {
    for (const std::uint32_t from : {1000u, lastReading - minute / 2}) {
        SCOPED_TRACE(from);
        slowClockNow = from + minute;
        const std::int32_t ticksBefore = tickCount;
        const std::uint32_t next = catchUp(from, slowClock);
        // Reading k comes k ms after the stall ends and tick k falls due 33k
        // ms after it began: the ticks catch the clock after a minute / 32.
        EXPECT_EQ(tickCount - ticksBefore, static_cast<std::int32_t>(minute / (tickLength - 1)));
        EXPECT_EQ(next, from + tickLength * (minute / (tickLength - 1)));
    }
}

TEST_F(Stall, NoTickRunsBeforeItFallsDue) {
    for (const std::uint32_t due : {1000u, lastReading, 0u}) {
        SCOPED_TRACE(due);
        drive::setClock(due);
        EXPECT_EQ(drive::runPass(0), 0);
        EXPECT_EQ(drive::runPass(1), 1);
        EXPECT_EQ(drive::runPass(tickLength - 1), 0);
        EXPECT_EQ(drive::runPass(1), 1);
    }
}

} // namespace
} // namespace zorv
