// One step of the living worlds: explosions burn down, rocks fall, slide and
// crush, movers walk and turn. Each world is scanned backward, then forward;
// a scan sees its own earlier changes, and that order is what keeps objects
// to one cell per scan (away from the seams of a breached ring).
#include "common/common.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

namespace zorv {

namespace {

constexpr std::int32_t rumbleStart = 0x10000;
constexpr int stepDownLeft = stepDown + stepLeft;
constexpr int stepDownRight = stepDown + stepRight;

// An explosion phase counts up; after the last one the cell is bare ground.
void burnExplosion(Cell& cell) { cell = cell == ExplosionLast ? Empty : Cell(cell + 1); }

// A resting rock over a bare cell starts to fall; it first moves next step.
// Falling behind the title pages makes no rumble.
void startFalling(World& cells, int i) {
    if (!isFree(cells[neighbour(i, stepDown)])) return;
    cells[i] = terrainOf(cells[i]) | FallingRock;
    if (gameState != Title) rumbleEnvelope.store(rumbleStart, std::memory_order_relaxed);
}

void moveFallingRock(World& cells, int i, int target) {
    cells[target] = FallingRock;
    cells[i] = terrainOf(cells[i]);
}

// Blocked below by something solid: slide down-left, else down-right, else
// come to rest on the cell's own terrain.
void slideOrRest(World& cells, int i) {
    for (int step : {stepDownLeft, stepDownRight}) {
        int target = neighbour(i, step);
        if (isFree(cells[target])) {
            moveFallingRock(cells, i, target);
            return;
        }
    }
    cells[i] = terrainOf(cells[i]) | Rock;
}

// Only the kind below counts, even when it is an explosion phase.
void dropRock(int world, int i) {
    World& cells = worlds[world];
    int below = neighbour(i, stepDown);
    Cell under = cells[below];
    if (isFree(under)) {
        moveFallingRock(cells, i, below);
    } else if (holdsNoObject(under)) {
        cells[below] = under | Rock; // comes to rest inside the earth below
        cells[i] = terrainOf(cells[i]);
    } else if (isCrushable(under)) {
        explodeArea(world, i);
    } else {
        slideOrRest(cells, i);
    }
}

// Right, up, left, down and round again; the terrain stays. Whatever the cell
// holds now is turned, so a mover that just exploded counts its phase on.
void turnMover(Cell& cell) {
    Cell turned = Cell(cell + 1);
    cell = kindOf(turned) == FallingRock ? Cell(cell - 3) : turned;
}

// Movers enter only bare open ground; a blocked one turns, and one blocked
// by the figure first blows up with it.
void moveMover(int world, int i, int step) {
    World& cells = worlds[world];
    int target = neighbour(i, step);
    Cell ahead = cells[target];
    if (isFree(ahead)) {
        cells[target] = kindOf(cells[i]);
        cells[i] = terrainOf(cells[i]);
        return;
    }
    if (holdsPlayer(ahead)) explodeArea(world, i);
    turnMover(cells[i]);
}

// Objects moving down or right go here: their targets lie behind the scan.
void scanBackward(int world) {
    World& cells = worlds[world];
    for (int i = cellCount - 1; i >= 0; --i) {
        Cell v = cells[i];
        if (isExplosion(v)) {
            burnExplosion(cells[i]);
            continue;
        }
        switch (kindOf(v)) {
        case Rock:
            startFalling(cells, i);
            break;
        case FallingRock:
            dropRock(world, i);
            break;
        case MoverRight:
            moveMover(world, i, stepRight);
            break;
        case MoverDown:
            moveMover(world, i, stepDown);
            break;
        default:
            break;
        }
    }
}

// Movers heading up or left, whose targets the forward scan has passed.
void scanForward(int world) {
    World& cells = worlds[world];
    for (int i = 0; i < cellCount; ++i) {
        Cell v = cells[i];
        if (isExplosion(v)) continue;
        switch (kindOf(v)) {
        case MoverUp:
            moveMover(world, i, stepUp);
            break;
        case MoverLeft:
            moveMover(world, i, stepLeft);
            break;
        default:
            break;
        }
    }
}

} // namespace

void simulateStep() {
    for (int world = 0; world < worldCount; ++world) {
        scanBackward(world);
        scanForward(world);
    }
}

} // namespace zorv
