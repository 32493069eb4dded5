// A long seeded run of random moves and steps, with a link arranged now and
// then so that every level is reached, checking after every call what the
// rules promise to keep.
#include "fixture.hpp"

#include <cstdio>
#include <random>

namespace zorv::testing {
namespace {

constexpr int noFigure = -1;

bool onRing(int i) {
    int row = i / worldSide;
    int column = i % worldSide;
    return row == 0 || row == worldSide - 1 || column == 0 || column == worldSide - 1;
}

bool ringIsWhole() {
    constexpr int last = worldSide - 1;
    for (const World& cells : worlds) {
        for (int k = 0; k < worldSide; ++k) {
            if (cells[cellAt(0, k)] != Barrier || cells[cellAt(last, k)] != Barrier ||
                cells[cellAt(k, 0)] != Barrier || cells[cellAt(k, last)] != Barrier) {
                return false;
            }
        }
    }
    return true;
}

int firstFigure(const World& cells) {
    for (int i = 0; i < cellCount; ++i) {
        if (holdsPlayer(cells[i])) return i;
    }
    return noFigure;
}

struct Arrow {
    int key;
    int step;
};
constexpr Arrow arrows[] = {
    {keyUp, stepUp}, {keyDown, stepDown}, {keyLeft, stepLeft}, {keyRight, stepRight}};

class LongRun : public WorldTest {
  protected:
    std::minstd_rand choice{2024};
    std::int32_t mostLinks = 0;
    int linksMade = 0;
    int games = 0;

    void startGame() {
        newGame();
        gameState = Playing;
        ++games;
        EXPECT_TRUE(ringIsWhole());
    }

    // A cord ahead of the figure and room beyond it in every world, so that
    // the last of the three pushes links; only while the figure stands in
    // step in all three, since a link finds a figure left behind and blows
    // it up with the others.
    void arrangeLink(int figure, int step) {
        int to = neighbour(figure, step);
        int beyond = neighbour(figure, 2 * step);
        if (onRing(to) || onRing(beyond)) return;
        for (const World& cells : worlds) {
            if (cells[figure] != worlds[0][figure]) return;
        }
        for (World& cells : worlds) {
            cells[to] = Cord;
            cells[beyond] = Empty;
        }
    }

    void checkMove(const WorldSet& before, std::int32_t linksBefore, bool ringBefore, int figure,
                   int step) {
        ASSERT_GE(cordsLinked, linksBefore);
        ASSERT_GE(highScore, cordsLinked);
        ASSERT_EQ(gameState, Playing);
        if (figure == noFigure) {
            ASSERT_EQ(playerMissing, 1);
            ASSERT_EQ(worlds, before);
            return;
        }
        ASSERT_EQ(playerMissing, 0);
        ASSERT_EQ(cameraTargetX, cameraTargetXFor(figure));
        ASSERT_EQ(cameraTargetY, cameraTargetYFor(figure));
        int to = neighbour(figure, step);
        int beyond = neighbour(figure, 2 * step);
        bool linked = true;
        for (int w = 0; w < worldCount; ++w) linked = linked && worlds[w][beyond] == Barrier;
        // A scored link's stray cords may land on the block itself.
        if (cordsLinked > linksBefore || (linked && before[0][beyond] != Barrier)) {
            ++linksMade;
        } else {
            // Without a link a move touches its three cells and nothing else,
            // so the worlds agree wherever they agreed, but where the figure
            // went its own way.
            WorldSet untouched = worlds;
            for (int w = 0; w < worldCount; ++w) {
                for (int i : {figure, to, beyond}) untouched[w][i] = before[w][i];
            }
            ASSERT_EQ(untouched, before) << "a move changed a cell it does not reach";
        }
        bool mayOpenRing = cordsLinked > linksBefore && (cordsLinked <= 2 || cordsLinked >= 9);
        ASSERT_TRUE(!ringBefore || mayOpenRing || ringIsWhole());
        mostLinks = std::max(mostLinks, cordsLinked);
    }

    // The player switches now and then, and away from a world where the
    // figure is lost.
    void chooseWorld() {
        if (choice() % 50 == 0) currentWorld = int(choice() % worldCount);
        for (int k = 0; k < worldCount && firstFigure(worlds[currentWorld]) == noFigure; ++k) {
            currentWorld = (currentWorld + 1) % worldCount;
        }
    }

    // The random player still looks up before a step: new games end fast
    // enough as it is, and each costs a new noise table.
    static bool looksDeadly(const World& cells, int figure, int step) {
        int to = neighbour(figure, step);
        Cell above = cells[neighbour(to, stepUp)];
        if (kindOf(above) == FallingRock) return true;
        if (kindOf(above) == Empty && isFree(above)) {
            Cell higher = cells[neighbour(to, 2 * stepUp)];
            if (kindOf(higher) == Rock || kindOf(higher) == FallingRock) return true;
        }
        for (int side : {stepUp, stepDown, stepLeft, stepRight}) {
            if (holdsMover(cells[neighbour(to, side)])) return true;
        }
        return false;
    }

    void move(int n) {
        chooseWorld();
        keys.fill(0);
        int pick = int(choice() % 6);
        int step = 0;
        if (pick < 4) {
            keys[arrows[pick].key] = 1;
            step = arrows[pick].step;
        }
        int figure = firstFigure(worlds[currentWorld]);
        if (figure != noFigure && step != 0 && looksDeadly(worlds[currentWorld], figure, step)) {
            keys.fill(0);
            step = 0;
        }
        if (figure != noFigure && step != 0 && n % 11 == 0) arrangeLink(figure, step);
        const WorldSet before = worlds;
        std::int32_t linksBefore = cordsLinked;
        bool ringBefore = ringIsWhole();
        movePlayer();
        checkMove(before, linksBefore, ringBefore, figure, step);
    }

    // Each world is stepped by its own cells alone: three copies of one world
    // step exactly as that world did.
    void checkWorldsStepAlone(const WorldSet& before, int world) {
        const WorldSet after = worlds;
        worlds = {before[world], before[world], before[world]};
        simulateStep();
        for (int w = 0; w < worldCount; ++w) ASSERT_EQ(worlds[w], after[world]);
        worlds = after;
    }

    void step(int n) {
        const WorldSet before = worlds;
        bool ringBefore = ringIsWhole();
        rumbleEnvelope = 0;
        simulateStep();
        ASSERT_TRUE(!ringBefore || ringIsWhole());
        ASSERT_TRUE(gameState != Title || rumbleEnvelope == 0);
        if (n % 8 == 0) checkWorldsStepAlone(before, n / 8 % worldCount);
    }

    // Back to the title screen for a while: its steps never rumble.
    void leaveGame(int n) {
        gameState = Title;
        for (int k = 0; k < 40; ++k) step(n + k);
    }
};

TEST_F(LongRun, RandomPlayKeepsEveryPromise) {
    constexpr int steps = 20000;
    constexpr int gameLength = 2500;
    seedRandom(2024);
    startGame();
    for (int n = 1; n <= steps; ++n) {
        move(n);
        step(n);
        if (HasFatalFailure()) return;
        if (n % gameLength == 0 || !findAnyPlayer()) {
            leaveGame(n);
            startGame();
        }
    }
    EXPECT_GE(mostLinks, 9) << "drift never reached";
    EXPECT_GE(linksMade, 50);
    EXPECT_GE(games, 8);
    std::printf("%d games, %d links\n", games, linksMade);
}

} // namespace
} // namespace zorv::testing
