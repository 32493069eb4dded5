// One step of the living worlds: explosions burn down, rocks fall, slide and
// crush, movers walk and turn. Each world is scanned backward, then forward;
// a scan sees its own earlier changes, and that order is what keeps objects
// to one cell per scan (away from the seams of a breached ring).
#include "common/common.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

#include <cstring>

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
    if (gameState != Title) startEffect(rumbleEnvelope, rumbleStart);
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

// The scans look at runs of eight cells at once, one byte each in a word:
// a run where nothing acts is passed over, and a run where only explosions
// burn is counted on in one go. Only the byte-wise results are used, so the
// machine's byte order does not matter.
using Run = std::uint64_t;
constexpr int runLength = sizeof(Run);
static_assert(cellCount % runLength == 0 && worldSide % runLength == 0);

constexpr Run eachByte(std::uint8_t b) { return Run(b) * 0x0101010101010101u; }
constexpr Run highBits = eachByte(0x80);
constexpr Run lowBits = eachByte(0x7F);

// The high bit of every byte that is zero; no carry crosses a byte.
constexpr Run zeroBytes(Run x) { return ~(((x & lowBits) + lowBits) | x) & highBits; }
constexpr Run kindBytes(Run x, Cell kind) { return zeroBytes((x & eachByte(15)) ^ eachByte(kind)); }
constexpr Run explosionBytes(Run x) { return zeroBytes((x & eachByte(240)) ^ eachByte(240)); }

// One added to every burning byte: the last phase rolls over to bare ground
// and the carry stays in its byte.
constexpr Run burnt(Run x) { return ((x & lowBits) + (explosionBytes(x) >> 7)) ^ (x & highBits); }

static_assert(burnt(0xFFF3EF0010000021u) == 0x00F4EF0010000021u);
static_assert(zeroBytes(0x0100FF8000000001u) == 0x0080000080808000u);

Run loadRun(const World& cells, int first) {
    Run run;
    std::memcpy(&run, &cells[first], sizeof run);
    return run;
}

void storeRun(World& cells, int first, Run run) { std::memcpy(&cells[first], &run, sizeof run); }

// Everything but a resting rock acts whatever lies around it; a rock acts
// only over a free cell.
Run objectsActingBackward(Run run, Run below) {
    Run acting = (kindBytes(run, Rock) & zeroBytes(below)) | kindBytes(run, FallingRock) |
                 kindBytes(run, MoverRight) | kindBytes(run, MoverDown);
    return acting & ~explosionBytes(run);
}

Run objectsActingForward(Run run) {
    return (kindBytes(run, MoverUp) | kindBytes(run, MoverLeft)) & ~explosionBytes(run);
}

void visitBackward(int world, int i) {
    Cell v = worlds[world][i];
    if (isExplosion(v)) {
        burnExplosion(worlds[world][i]);
        return;
    }
    switch (kindOf(v)) {
    case Rock:
        startFalling(worlds[world], i);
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

void visitForward(int world, int i) {
    Cell v = worlds[world][i];
    if (isExplosion(v)) return;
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

// Objects moving down or right go here: their targets lie behind the scan.
void scanBackward(int world) {
    World& cells = worlds[world];
    for (int first = cellCount - runLength; first >= 0; first -= runLength) {
        Run run = loadRun(cells, first);
        if (objectsActingBackward(run, loadRun(cells, neighbour(first, stepDown))) != 0) {
            for (int i = first + runLength - 1; i >= first; --i) visitBackward(world, i);
        } else if (explosionBytes(run) != 0) {
            storeRun(cells, first, burnt(run));
        }
    }
}

// Movers heading up or left, whose targets the forward scan has passed.
void scanForward(int world) {
    const World& cells = worlds[world];
    for (int first = 0; first < cellCount; first += runLength) {
        if (objectsActingForward(loadRun(cells, first)) == 0) continue;
        for (int i = first; i < first + runLength; ++i) visitForward(world, i);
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
