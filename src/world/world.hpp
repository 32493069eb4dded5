// The three worlds and every rule that changes them. A cell is one byte: its
// low nibble is the object standing there, its high nibble the terrain. All
// of it runs on the game thread.
#pragma once

#include <array>
#include <cstdint>

namespace zorv {

using Cell = std::uint8_t;

inline constexpr int worldCount = 3;
inline constexpr int worldSide = 64;
inline constexpr int cellCount = worldSide * worldSide;

// One world: 64 rows of 64 cells, index = row * 64 + column.
using World = std::array<Cell, cellCount>;
// The red, green and blue worlds back to back: worlds[w][i].
using WorldSet = std::array<World, worldCount>;

extern WorldSet worlds;

// 1 when the last move step found no figure in the shown world (the death
// notice shows), 0 when it found one. Only the move step writes it.
extern std::int32_t playerMissing;
// Links scored in this game; a new game sets it to 0.
extern std::int32_t cordsLinked;
// The most links scored in one game since start-up.
extern std::int32_t highScore;

// Kinds, the low nibble of a cell.
inline constexpr Cell Empty = 0;
inline constexpr Cell Player = 2;
inline constexpr Cell Cord = 3;
inline constexpr Cell Rock = 4;
inline constexpr Cell MoverRight = 7; // movers turn by adding one: right, up, left, down
inline constexpr Cell MoverUp = 8;
inline constexpr Cell MoverLeft = 9;
inline constexpr Cell MoverDown = 10;
inline constexpr Cell FallingRock = 11;

// Terrain and whole values.
inline constexpr Cell Earth = 16;
inline constexpr Cell Barrier = 33;         // the border ring and linked cords
inline constexpr Cell ExplosionStart = 243; // first phase of an explosion
inline constexpr Cell ExplosionLast = 255;  // the cell is empty after this phase

// Index steps to the neighbours of a cell.
inline constexpr int stepRight = 1;
inline constexpr int stepLeft = -1;
inline constexpr int stepDown = 64;
inline constexpr int stepUp = -64;

constexpr Cell kindOf(Cell v) { return v & 15; }
constexpr Cell terrainOf(Cell v) { return v & 240; }

// The neighbour at offset d: a world is one ring of 4096 cells, so the right
// neighbour of column 63 is column 0 of the next row and row 0 lies below 63.
constexpr int neighbour(int index, int offset) {
    return static_cast<int>((static_cast<unsigned>(index) + static_cast<unsigned>(offset)) &
                            (cellCount - 1u));
}

// The tests the rules apply to a cell value; each exists once, here.
// A burning explosion phase, counted up by the simulation and drawn as a flash.
constexpr bool isExplosion(Cell v) { return v > 239; }
// Destroyed by an explosion: everything below 32 except cords.
constexpr bool isDestructible(Cell v) { return v < 32 && kindOf(v) != Cord; }
// A place where a link may put a new rock or mover (tested on world 0).
constexpr bool mayTakeNewObject(Cell v) {
    return v < 32 && kindOf(v) != Player && kindOf(v) != Cord;
}
// A place where a new game may put a cord.
constexpr bool mayTakeCord(Cell v) { return v < 32; }
// The player's step in the shown world may enter or push this cell at all.
constexpr bool mayStepInto(Cell v) { return v < 32; }
// Free for a mover, a rock starting to fall or a falling rock moving on.
constexpr bool isFree(Cell v) { return v == 0; }
// Open ground or earth with no object: the figure, a pushed object or a
// falling rock coming to rest may enter.
constexpr bool holdsNoObject(Cell v) { return kindOf(v) == Empty; }
constexpr bool holdsPlayer(Cell v) { return kindOf(v) == Player; }
constexpr bool holdsCord(Cell v) { return kindOf(v) == Cord; }
constexpr bool holdsMover(Cell v) { return kindOf(v) >= MoverRight && kindOf(v) <= MoverDown; }
// Below a falling rock: the figure or a mover is crushed, and explodes with
// the rock.
constexpr bool isCrushable(Cell v) { return holdsPlayer(v) || holdsMover(v); }
// The bits a link compares where the worlds disagree: cells that still agree
// on them explode alone, the others explode with their neighbours.
constexpr Cell linkSignature(Cell v) { return v & 21; }
// Kind 5 never exists as an object; only explosion phase 245 has it. It is
// drawn as the grey block and is never pushed.
constexpr bool looksLikeBarrier(Cell v) { return kindOf(v) == 5; }
// Drawn on the raised block of the shown world rather than the background.
constexpr bool isRaised(Cell v) { return v >= 16; }

// The camera targets that put the figure's tile on the middle of the view,
// in pixels of scroll. Set by the move step and by a new game.
constexpr std::int32_t cameraTargetXFor(int cell) { return 336 - 32 * (cell & (worldSide - 1)); }
constexpr std::int32_t cameraTargetYFor(int cell) { return 264 - 32 * (cell / worldSide); }

// --- Operations (declared here so every subsystem codes against one set of
// names; each is defined in its own file of this folder). ---

// Resets the per-game values and makes three new worlds (and a new noise
// table). Start-up and the title screen's "any key" call it.
void newGame();

// One step of rocks, falling rocks, movers and explosion phases in all three
// worlds. Every fourth tick in play; every fourth title frame.
void simulateStep();

// Starts explosions in the 3x3 block around the cell, with the explosion
// sound; explodeCell starts one silently in the cell alone.
void explodeArea(int world, int cell);
void explodeCell(int world, int cell);

// The move step of the input step: finds the figure, aims the camera, walks
// or pushes in all three worlds and resolves a link.
void movePlayer();

// Link resolution: explosions wherever the worlds disagree; whether a figure
// is left in any world; the score and the new hazards of a link.
void explodeDifferences();
bool findAnyPlayer();
void scoreLink();

} // namespace zorv
