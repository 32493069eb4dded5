// A new game: one random world of earth, rocks and the border ring, copied
// three times, each copy then given cords of its own and the figure's start.
#include "common/common.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

namespace zorv {

namespace {

constexpr int lastLine = worldSide - 1;
constexpr int earthChance = 6; // out of 16
constexpr int rockDraws = 512;
constexpr int cordAttempts = 16;
constexpr int startCell = 47 * worldSide + 47;
constexpr int aboveStart = startCell + stepUp;

int randomCell() { return nextRandom() & (cellCount - 1); }

void layTerrain(World& cells) {
    for (Cell& cell : cells) cell = (nextRandom() & 15) < earthChance ? Earth : Empty;
}

// A cell drawn twice keeps a single rock.
void scatterRocks(World& cells) {
    for (int n = 0; n < rockDraws; ++n) cells[randomCell()] |= Rock;
}

void buildRing(World& cells) {
    for (int k = 0; k < worldSide; ++k) {
        cells[k] = Barrier;                        // top row
        cells[lastLine * worldSide + k] = Barrier; // bottom row
        cells[k * worldSide] = Barrier;            // left column
        cells[k * worldSide + lastLine] = Barrier; // right column
    }
}

// Offsets are drawn inside the ring; those that wrap onto it are dropped by
// the value test, as is anything else solid.
void placeCords(World& cells) {
    for (int n = 0; n < cordAttempts; ++n) {
        int row = (nextRandom() & lastLine) + 1;
        int column = (nextRandom() & lastLine) + 1;
        Cell& cell = cells[neighbour(row * worldSide, column)];
        if (mayTakeCord(cell)) cell = terrainOf(cell) | Cord;
    }
}

// The figure starts inside earth with earth above it, so nothing that starts
// above can fall straight onto it.
void placeStart(World& cells) {
    cells[startCell] = Earth | Player;
    cells[aboveStart] = Earth;
}

void resetGameValues() {
    cordsLinked = 0;
    cameraY = 0;
    cameraX = 0;
    cameraTargetX = cameraTargetXFor(startCell);
    cameraTargetY = cameraTargetYFor(startCell);
}

} // namespace

void newGame() {
    resetGameValues();
    generateNoiseTable();
    World& first = worlds[0];
    layTerrain(first);
    scatterRocks(first);
    buildRing(first);
    for (int w = 1; w < worldCount; ++w) worlds[w] = first;
    for (World& cells : worlds) {
        placeCords(cells);
        placeStart(cells);
    }
}

} // namespace zorv
