// The keyboard, fuzzed: the input bytes become a bounded run of key events,
// held keys, odd cell values and main-loop passes on the driver's clock,
// played on the same seeded game every time through the game's own input
// step, ticks and drawing. After every pass the values the game promises to
// keep in range, and the frame's edges, are checked; a broken promise traps,
// so that libFuzzer keeps the input that broke it.
//
// Each action is one byte, its place in the table of actions below (modulo
// its size), followed by the bytes it reads; past the end of the input every
// byte reads as 0. A run
// ends with the input, after a bounded number of passes and ticks, or when
// Esc on the title screen has ended the game.

#include "common/common.hpp"
#include "driver.hpp"
#include "shell/shell.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

#include <SDL_keysym.h>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zorv {
namespace {

constexpr std::uint32_t gameSeed = 20261222;
// Enough for several games in one input, little enough that one input stays
// well inside a fuzzer's time-out under the sanitizers.
constexpr int passLimit = 128;
constexpr std::uint32_t tickLimit = 8192;

struct Input {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t at = 0;

    bool more() const { return at < size; }
    std::uint8_t next() { return at < size ? bytes[at++] : 0; }
    int nextWord() { return next() | next() << 8; }
};

// A key event carries an SDLKey, which holds the codes 0..511: every code of
// the keyboard layer and the unused ones above SDLK_LAST. The held-key array
// has SDLK_LAST entries; holding a code beyond it is ignored by the driver.
int anyKey(Input& in) { return in.nextWord() & 511; }

// The keys that play, so that short inputs play too.
constexpr std::array<int, 10> playKeys{SDLK_RIGHT, SDLK_LEFT, SDLK_UP,     SDLK_DOWN,   SDLK_TAB,
                                       SDLK_SPACE, SDLK_m,    SDLK_RETURN, SDLK_ESCAPE, SDLK_a};

std::array<bool, 512> held{};

void toggleHeld(int key) {
    held[key] = !held[key];
    drive::queueKeyEvent(key, held[key]);
    drive::holdKey(key, held[key]);
}

// --- What the game promises after every pass --------------------------------

void expect(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "zorv-fuzz-input: broken after a pass: %s\n", what);
    __builtin_trap();
}

bool withinEnvelope(std::int32_t v) { return v >= 0 && v <= 65536; }

void checkPromises() {
    const std::int32_t w = currentWorld;
    expect(gameState == Playing || gameState == Title || gameState == Quit, "gameState");
    expect((w >= 0 && w <= 2) || (w >= 16 && w <= 18), "currentWorld");
    expect(withinEnvelope(explosionEnvelope), "explosionEnvelope");
    expect(withinEnvelope(rumbleEnvelope), "rumbleEnvelope");
    expect(withinEnvelope(chimeEnvelope), "chimeEnvelope");
    expect(musicOn == 0 || musicOn == 1, "musicOn");
    expect(facing >= 0 && facing <= 3, "facing");
    expect(playerMissing == 0 || playerMissing == 1, "playerMissing");
    expect(tickCount >= 0, "tickCount");
    expect(cordsLinked >= 0 && cordsLinked <= highScore, "cordsLinked above highScore");
    expect(drive::frameStayedInside(), "a pixel was drawn outside the frame");
}

// --- Passes ---------------------------------------------------------------

struct Run {
    int passes = 0;
    std::uint32_t ticks = 0;
    bool over() const { return passes >= passLimit || ticks >= tickLimit || gameState == Quit; }
};

// A stall longer than the ticks left is cut to them.
std::uint32_t withinTickBudget(const Run& run, std::uint32_t milliseconds) {
    return std::min(milliseconds, (tickLimit - run.ticks) * tickLength);
}

void pass(Run& run, std::uint32_t milliseconds, bool presented) {
    const std::uint32_t length = withinTickBudget(run, milliseconds);
    const int ran = presented ? drive::runPresentedPass(length) : drive::runPass(length);
    run.ticks += static_cast<std::uint32_t>(ran);
    ++run.passes;
    checkPromises();
}

// --- Prepared positions -----------------------------------------------------

int figureCell() {
    const World& shown = worlds[(currentWorld & 3) % worldCount];
    for (int i = 0; i < cellCount; ++i)
        if (holdsPlayer(shown[i])) return i;
    return -1;
}

// Cords beside the figure in all three worlds link at the first push, so
// short inputs reach links and, from a raised score, the drift.
void layCordsAroundFigure() {
    const int figure = figureCell();
    if (figure < 0) return;
    for (const int step : {stepRight, stepLeft, stepDown, stepUp}) {
        const int cell = neighbour(figure, step);
        for (World& w : worlds)
            if (w[cell] < 32 && !holdsPlayer(w[cell])) w[cell] = Cord;
    }
}

void setScore(int links) {
    cordsLinked = links;
    highScore = std::max(highScore, cordsLinked);
}

// --- The actions ------------------------------------------------------------

// Each reads what it needs from the input and changes the keyboard, the
// worlds or the clock; only the passes run the game.
using Action = void (*)(Input&, Run&);

void togglePlayKey(Input& in, Run&) { toggleHeld(playKeys[in.next() % playKeys.size()]); }
void pressAnyKey(Input& in, Run&) { drive::pressKey(anyKey(in)); }
void releaseAnyKey(Input& in, Run&) { drive::releaseKey(anyKey(in)); }

// Typed faster than the input step polls: the key is never seen held.
void tapAnyKey(Input& in, Run&) {
    const int key = anyKey(in);
    drive::queueKeyEvent(key, true);
    drive::queueKeyEvent(key, false);
}

void queueEventOnly(Input& in, Run&) {
    const int key = anyKey(in);
    drive::queueKeyEvent(key, (in.next() & 1) != 0);
}

void changeHeldOnly(Input& in, Run&) {
    const int key = anyKey(in);
    drive::holdKey(key, (in.next() & 1) != 0);
}

// Mashing: up to 255 events at once, more than many input steps take.
void queueBurst(Input& in, Run&) {
    for (int n = in.next(); n > 0; --n) drive::queueKeyEvent(anyKey(in), (n & 1) != 0);
}

void closeWindow(Input&, Run&) { drive::queueCloseRequest(); }
void passOneTick(Input&, Run& run) { pass(run, tickLength, false); }
// Shorter than a tick (no tick), or a little longer.
void passQuickly(Input& in, Run& run) { pass(run, in.next(), false); }
// A stall of up to a minute, after which the ticks run back to back.
void passAfterStall(Input& in, Run& run) {
    pass(run, static_cast<std::uint32_t>(in.nextWord()), false);
}
void passPresented(Input&, Run& run) { pass(run, tickLength, true); }

// A run of plain one-tick passes, the way the game mostly runs.
void passSeveralTicks(Input& in, Run& run) {
    for (int n = in.next() & 31; n >= 0 && !run.over(); --n) pass(run, tickLength, false);
}

// Any value in any cell of any world, as the drift and pushes across
// disagreeing worlds leave.
void writeAnyCell(Input& in, Run&) {
    World& w = worlds[in.next() % worldCount];
    const int cell = in.nextWord() & (cellCount - 1);
    w[cell] = in.next();
}

void scoreLinks(Input& in, Run&) { setScore(in.next() & 15); }
void layCords(Input&, Run&) { layCordsAroundFigure(); }

constexpr std::array<Action, 16> actions{
    togglePlayKey, pressAnyKey, releaseAnyKey, tapAnyKey,        queueEventOnly, changeHeldOnly,
    queueBurst,    closeWindow, passOneTick,   passQuickly,      passAfterStall, passPresented,
    writeAnyCell,  scoreLinks,  layCords,      passSeveralTicks,
};

void playInput(const std::uint8_t* bytes, std::size_t size) {
    static const bool started = (drive::startHeadless(), true);
    (void)started;
    drive::restartQuicklyFrom(gameSeed);
    held.fill(false);
    Input in{bytes, size};
    Run run;
    while (in.more() && !run.over()) actions[in.next() % actions.size()](in, run);
    // Whatever the input left queued or held still reaches the game.
    if (!run.over()) pass(run, 4 * tickLength, false);
}

} // namespace
} // namespace zorv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zorv::playInput(data, size);
    return 0;
}
