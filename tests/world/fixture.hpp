// A quiet stage for the world rules: three empty worlds, play state, silent
// envelopes and a key array of the test's own.
#pragma once

#include "common/common.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

#include <array>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <vector>

namespace zorv::testing {

constexpr int cellAt(int row, int column) { return row * worldSide + column; }

// A cell value placed at (or expected at) an offset from the test's centre.
struct Placed {
    int offset;
    Cell value;
};

// One simulation step on a small stage: the cells before it, and the cells
// after it, every other cell empty. Named in failures and test names by its
// name alone, not by the bytes of the case.
struct StageCase {
    const char* name;
    std::vector<Placed> before;
    std::vector<Placed> after;
};
inline void PrintTo(const StageCase& c, std::ostream* os) { *os << c.name; }

// An explosion as it starts, and one phase further on.
inline constexpr Cell bang = ExplosionStart;
inline constexpr Cell counted = ExplosionStart + 1;

class WorldTest : public ::testing::Test {
  protected:
    // Far from every seam, so offsets of a few rows and columns stay inside.
    static constexpr int centre = cellAt(20, 20);

    std::array<std::uint8_t, keyCount> keys{};

    void SetUp() override {
        for (World& cells : worlds) cells.fill(Empty);
        gameState = Playing;
        currentWorld = 0;
        facing = 0;
        playerMissing = 0;
        cordsLinked = 0;
        highScore = 0;
        cameraTargetX = 0;
        cameraTargetY = 0;
        explosionEnvelope = 0;
        rumbleEnvelope = 0;
        chimeEnvelope = 0;
        keyState = keys.data();
    }

    void TearDown() override {
        keys.fill(0);
        keyState = releasedKeys().data();
    }

    static const std::array<std::uint8_t, keyCount>& releasedKeys() {
        static const std::array<std::uint8_t, keyCount> released{};
        return released;
    }

    void hold(int key) {
        keys.fill(0);
        keys[key] = 1;
    }

    static void place(int world, std::initializer_list<Placed> cells) {
        for (const Placed& p : cells) worlds[world][neighbour(centre, p.offset)] = p.value;
    }

    static Cell at(int world, int offset) { return worlds[world][neighbour(centre, offset)]; }

    // Every listed cell holds its value and every other cell is empty.
    static void expectOnly(int world, std::initializer_list<Placed> cells) {
        World expected{};
        for (const Placed& p : cells) expected[neighbour(centre, p.offset)] = p.value;
        for (int i = 0; i < cellCount; ++i) {
            EXPECT_EQ(int(worlds[world][i]), int(expected[i]))
                << "world " << world << " cell offset " << i - centre;
        }
    }
};

} // namespace zorv::testing
