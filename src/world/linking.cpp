// What a link does after the three cords have become one block: every cell
// where the worlds disagree explodes, and a link that leaves a figure alive
// scores and makes the worlds more hostile.
#include "common/common.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

#include <algorithm>
#include <array>

namespace zorv {

namespace {

constexpr std::int32_t chimeStart = 0x10000;
constexpr int rockAttempts = 256;
constexpr int driftCopies = 8;
constexpr int strayCordPasses = 8;
constexpr std::int32_t lastLinkWithStrayCords = 2;
constexpr std::int32_t firstLinkWithDrift = 9;

// New movers per link, by the links scored so far: doubling every second
// link, and the last entry for every link from the drift on.
constexpr std::array<int, 10> moverAttemptsByLinks{0, 2, 2, 4, 4, 8, 8, 16, 16, 32};
static_assert(moverAttemptsByLinks.size() == firstLinkWithDrift + 1);

int randomCell() { return nextRandom() & (cellCount - 1); }
int randomWorld() { return nextRandom() % worldCount; }

void explodeInEveryWorld(void (*explode)(int, int), int cell) {
    for (int w = 0; w < worldCount; ++w) explode(w, cell);
}

void raiseScore() {
    ++cordsLinked;
    highScore = std::max(highScore, cordsLinked);
}

// Only world 0 is asked; the other worlds lose whatever stood there.
void placeEverywhere(int cell, Cell value) {
    for (World& cells : worlds) cells[cell] = value;
}

void addRocks() {
    for (int n = 0; n < rockAttempts; ++n) {
        int cell = randomCell();
        if (mayTakeNewObject(worlds[0][cell])) placeEverywhere(cell, Rock);
    }
}

void addMovers() {
    int attempts = moverAttemptsByLinks[std::min<std::int32_t>(cordsLinked, firstLinkWithDrift)];
    for (int n = 0; n < attempts; ++n) {
        int cell = randomCell();
        if (!mayTakeNewObject(worlds[0][cell])) continue;
        placeEverywhere(cell, Cell(MoverRight + (nextRandom() & 3)));
    }
}

// Whole values, untested: the figure, explosions and the ring drift too.
void driftCells() {
    for (int n = 0; n < driftCopies; ++n) {
        int to = randomCell();
        int from = randomCell();
        int toWorld = randomWorld();
        int fromWorld = randomWorld();
        worlds[toWorld][to] = worlds[fromWorld][from];
    }
}

// Each world its own places, whatever they held.
void strayCords() {
    for (int n = 0; n < strayCordPasses; ++n) {
        for (World& cells : worlds) cells[randomCell()] = Cord;
    }
}

} // namespace

void explodeDifferences() {
    for (int i = 0; i < cellCount; ++i) {
        Cell a = worlds[0][i];
        Cell b = worlds[1][i];
        Cell c = worlds[2][i];
        if (a == b && b == c) continue;
        bool alike = linkSignature(a) == linkSignature(b) && linkSignature(b) == linkSignature(c);
        explodeInEveryWorld(alike ? explodeCell : explodeArea, i);
    }
}

bool findAnyPlayer() {
    for (const World& cells : worlds) {
        if (std::any_of(cells.begin(), cells.end(), holdsPlayer)) return true;
    }
    return false;
}

void scoreLink() {
    startEffect(chimeEnvelope, chimeStart);
    raiseScore();
    addRocks();
    addMovers();
    if (cordsLinked >= firstLinkWithDrift) driftCells();
    if (cordsLinked <= lastLinkWithStrayCords) strayCords();
}

} // namespace zorv
