// The move step: the figure is found in the shown world, the step is judged
// there alone and then carried out in every world where the figure stands on
// the same cell, each by its own cells. A cord pushed into line with cords of
// the other two worlds links them, and the link is resolved before returning.
#include "common/common.hpp"
#include "world/world.hpp"

namespace zorv {

namespace {

constexpr int noFigure = -1;

// The three places of one step, the same indices in every world.
struct Step {
    int from;   // the figure's cell
    int to;     // the cell it steps into
    int beyond; // where a pushed object goes
};

int findFigure(const World& cells) {
    for (int i = 0; i < cellCount; ++i) {
        if (holdsPlayer(cells[i])) return i;
    }
    return noFigure;
}

// Solid cells and two objects in line stop the figure in the shown world.
bool isStepAllowed(const World& cells, const Step& step) {
    Cell to = cells[step.to];
    return mayStepInto(to) && (holdsNoObject(to) || holdsNoObject(cells[step.beyond]));
}

bool holdsCordInEveryWorld(int cell) {
    for (const World& cells : worlds) {
        if (!holdsCord(cells[cell])) return false;
    }
    return true;
}

void linkCords(int cell) {
    for (World& cells : worlds) cells[cell] = Barrier;
}

// The object keeps its kind and takes the terrain beyond; the figure takes
// the object's terrain. Returns whether the push made a link.
bool pushObject(World& cells, const Step& step) {
    Cell object = cells[step.to];
    cells[step.beyond] = kindOf(object) | terrainOf(cells[step.beyond]);
    cells[step.from] = terrainOf(cells[step.from]);
    cells[step.to] = terrainOf(object) | Player;
    if (!holdsCord(object) || !holdsCordInEveryWorld(step.beyond)) return false;
    linkCords(step.beyond);
    return true;
}

// Another world follows only by kinds: it neither refuses solid values nor
// judges the step again. Returns whether this world's push made a link.
bool stepInWorld(World& cells, const Step& step) {
    Cell from = cells[step.from];
    Cell to = cells[step.to];
    if (!holdsPlayer(from)) return false; // the figure is elsewhere here, or gone
    if (holdsNoObject(to)) {
        cells[step.from] = terrainOf(from);
        cells[step.to] = to | Player;
        return false;
    }
    if (!holdsNoObject(cells[step.beyond]) || looksLikeBarrier(to)) return false; // held
    return pushObject(cells, step);
}

bool takeStep(const World& shown, int figure, int direction) {
    Step step{figure, neighbour(figure, direction), neighbour(figure, 2 * direction)};
    if (!isStepAllowed(shown, step)) return false;
    bool linked = false;
    for (World& cells : worlds) linked = stepInWorld(cells, step) || linked;
    return linked;
}

// The figure's in-step worlds lose whatever the link's explosions reach;
// only a figure left somewhere scores.
void resolveLink() {
    explodeDifferences();
    gameState = Playing;
    if (findAnyPlayer()) scoreLink();
}

} // namespace

void movePlayer() {
    int shownWorld = currentWorld.load(std::memory_order_relaxed);
    if (shownWorld < 0 || shownWorld >= worldCount) return; // the switch is held
    const World& shown = worlds[shownWorld];
    int figure = findFigure(shown);
    if (figure == noFigure) {
        playerMissing = 1;
    } else {
        playerMissing = 0;
        int direction = readDirection();
        cameraTargetX = cameraTargetXFor(figure);
        cameraTargetY = cameraTargetYFor(figure);
        if (direction != 0 && takeStep(shown, figure, direction)) gameState = Linked;
    }
    if (gameState == Linked) resolveLink();
}

} // namespace zorv
