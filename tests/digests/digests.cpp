// Runs the game's core over a table of seeded streams and writes one digest
// a stream: play with seeded input, the title drift over the tick values,
// drawing calls over the whole range of their arguments, random worlds and
// worlds of any cells, and the synthesiser at any clock. The desktop and
// wasm builds must give the same digests, so that the page plays the same
// game as the desktop: both compare with the digests committed beside this
// file.
//
//   zorv-digests EXPECTED        compare, name every stream that differs
//   zorv-digests --write OUT     write the digests (after a deliberate change)
//
// Every stream draws its choices from its own std::mt19937, whose output the
// standard fixes, taking them by modulo, never through a distribution, whose
// results differ between standard libraries.

#include "common/common.hpp"
#include "driver.hpp"
#include "game/game.hpp"
#include "render/render.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

#include <array>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace zorv {
namespace {

// --- Digests and choices ----------------------------------------------------

// The bytes of each value folded in as the machine holds them: both targets
// are little-endian with the same widths, so equal values give equal digests.
struct Digest {
    std::uint64_t hash = drive::hashStart;
    template <typename T> void add(const T& value) {
        hash = drive::hashBytes(&value, sizeof value, hash);
    }
    void addBytes(const void* data, std::size_t length) {
        hash = drive::hashBytes(data, length, hash);
    }
    // Frames and worlds eight bytes a step: hashing them byte by byte would
    // cost more than drawing or simulating them.
    void addWords(const void* data, std::size_t length) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i + 8 <= length; i += 8) {
            std::uint64_t word = 0;
            for (int b = 0; b < 8; ++b) word |= std::uint64_t{bytes[i + b]} << (8 * b);
            hash = (hash ^ word) * 1099511628211ull;
        }
        addBytes(bytes + length / 8 * 8, length % 8);
    }
    void addFrame(const std::uint32_t* pixels) {
        for (int i = 0; i < screenPixels; i += 2) {
            const std::uint64_t pair = pixels[i] | std::uint64_t{pixels[i + 1]} << 32;
            hash = (hash ^ pair) * 1099511628211ull;
        }
    }
};

struct Choices {
    std::mt19937 draw;
    explicit Choices(std::uint32_t seed) : draw(seed) {}
    std::uint32_t word() { return static_cast<std::uint32_t>(draw()); }
    // Any int at all, from INT_MIN to INT_MAX.
    int any() { return static_cast<int>(word()); }
    int below(int n) { return static_cast<int>(word() % static_cast<std::uint32_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool oneIn(int n) { return below(n) == 0; }
};

void addValues(Digest& d) {
    const std::int32_t values[] = {gameState,
                                   currentWorld.load(),
                                   musicOn.load(),
                                   facing,
                                   tickCount,
                                   cameraX,
                                   cameraY,
                                   cameraTargetX,
                                   cameraTargetY,
                                   playerMissing,
                                   cordsLinked,
                                   highScore,
                                   static_cast<std::int32_t>(staticSeed),
                                   explosionEnvelope.load(),
                                   rumbleEnvelope.load(),
                                   chimeEnvelope.load(),
                                   sampleClock.load()};
    d.add(values);
}

void addWorlds(Digest& d) { d.addWords(worlds.data(), sizeof worlds); }

void addSound(Digest& d, int samples) {
    std::array<std::uint8_t, 2 * 512> buffer{};
    synthesise(nullptr, buffer.data(), 2 * samples);
    d.addBytes(buffer.data(), static_cast<std::size_t>(2 * samples));
}

// --- Play ---------------------------------------------------------------------

// Mostly the keys that play; the keys that change the mode now and then.
constexpr int playKeys[] = {keyRight, keyLeft, keyUp,    keyDown, keyRight,  keyLeft, keyUp,
                            keyDown,  keyTab,  keySpace, keyM,    keyReturn, 'a',     'z'};
constexpr int playKeyCount = sizeof playKeys / sizeof playKeys[0];

int chooseKey(Choices& c) {
    if (c.oneIn(40)) return keyEscape;
    if (c.oneIn(20)) return c.below(keyCount);
    return playKeys[c.below(playKeyCount)];
}

// What the player does before a pass: presses and releases, now and then a
// tap or a key held without an event, as the driver's recordings allow.
void actBeforePass(Choices& c, std::vector<int>& heldKeys) {
    if (!heldKeys.empty() && c.oneIn(6)) {
        const auto which = heldKeys.begin() + c.below(static_cast<int>(heldKeys.size()));
        drive::releaseKey(*which);
        heldKeys.erase(which);
    }
    if (c.oneIn(8)) {
        const int key = chooseKey(c);
        drive::pressKey(key);
        heldKeys.push_back(key);
    } else if (c.oneIn(60)) {
        const int key = chooseKey(c);
        drive::queueKeyEvent(key, true);
        drive::queueKeyEvent(key, false);
    } else if (c.oneIn(200)) {
        const int key = chooseKey(c);
        drive::holdKey(key, c.oneIn(2));
    }
}

// Mostly one tick a pass; faster frames, stalls and now and then a long one.
std::uint32_t passLength(Choices& c) {
    if (c.oneIn(500)) return static_cast<std::uint32_t>(c.between(1000, 20000));
    if (c.oneIn(20)) return static_cast<std::uint32_t>(c.between(34, 400));
    if (c.oneIn(10)) return static_cast<std::uint32_t>(c.between(0, 32));
    return tickLength;
}

constexpr int playPasses = 3000;
constexpr int passesPerFrameHash = 4;

std::uint64_t play(std::uint32_t seed) {
    Choices c(seed);
    std::vector<int> heldKeys;
    Digest d;
    for (int pass = 0; pass < playPasses; ++pass) {
        actBeforePass(c, heldKeys);
        d.add(drive::runPass(passLength(c)));
        addValues(d);
        addWorlds(d);
        addSound(d, 256);
        if (pass % passesPerFrameHash == 0) d.addFrame(drive::frame());
        // Esc on the title: the game starts again, and plays on differently.
        if (gameState == Quit) {
            drive::restartQuicklyFrom(seed);
            seedRandom(c.word());
            heldKeys.clear();
        }
    }
    return d.hash;
}

// --- The title drift ------------------------------------------------------------

// Every tick value of the title's first hours (most of a day), then values
// strided over the whole range of the counter, where the angles grow large.
constexpr std::uint32_t firstTicks = 1u << 21;
constexpr std::uint32_t wholeRangeStride = 65521;

std::uint64_t titleDrift(std::uint32_t) {
    Digest d;
    const auto drift = [&d](std::uint32_t tick) {
        tickCount = static_cast<std::int32_t>(tick);
        driftTitleCamera();
        d.add(cameraTargetX);
        d.add(cameraTargetY);
    };
    for (std::uint32_t tick = 0; tick < firstTicks; ++tick) drift(tick);
    for (std::uint64_t tick = 0; tick <= UINT32_MAX; tick += wholeRangeStride)
        drift(static_cast<std::uint32_t>(tick));
    drift(UINT32_MAX);
    return d.hash;
}

// --- Drawing ----------------------------------------------------------------------

std::array<std::uint32_t, screenPixels> canvas{};

// Half the time anything at all, else near the screen, where most of a
// drawing lands on it.
int across(Choices& c) { return c.oneIn(2) ? c.any() : c.between(-100, screenWidth + 100); }
int down(Choices& c) { return c.oneIn(2) ? c.any() : c.between(-100, screenHeight + 100); }
int small(Choices& c, int low, int high) { return c.oneIn(4) ? c.any() : c.between(low, high); }
int position(Choices& c) {
    if (c.oneIn(2)) return c.any();
    const int y = c.between(-100, screenHeight + 100);
    const int x = c.between(-100, screenWidth + 100);
    return y * screenWidth + x;
}

constexpr const char* texts[] = {"PHLOXEN@ZORV", "0123456789", "@", "", "abc?[]", "SCORE@99"};
const char* text(Choices& c) { return texts[c.below(sizeof texts / sizeof texts[0])]; }

constexpr int planes[] = {cordPlane, rockPlane, moverPlane, playerPlane};

// The arguments of a call, drawn one statement at a time: the order in which
// a call's arguments are evaluated differs between compilers.
struct Rect {
    int x0, y0, x1, y1;
};
Rect rect(Choices& c) {
    Rect r{};
    r.x0 = across(c);
    r.y0 = down(c);
    r.x1 = across(c);
    r.y1 = down(c);
    return r;
}

struct Text {
    int position, scale;
    const char* text;
    std::uint32_t colour;
};
Text textCall(Choices& c) {
    Text t{};
    t.position = position(c);
    t.scale = small(c, -1, 9);
    t.text = text(c);
    t.colour = c.word();
    return t;
}

void drawSomeSprite(Choices& c) {
    Rect r = rect(c);
    if (!c.oneIn(4)) {
        r.x1 = r.x0 + spriteSide;
        r.y1 = r.y0 + spriteSide;
    }
    const std::uint32_t colour = c.word();
    const int plane = c.oneIn(8) ? c.any() : planes[c.below(4)];
    const int skipMask = small(c, 0, 3);
    const int orientation = small(c, 0, 3);
    drawSprite(r.x0, r.y0, r.x1, r.y1, colour, spriteAtlas.data(), plane, skipMask, orientation);
}

void drawSomeTile(Choices& c) {
    const int x = across(c);
    const int y = down(c);
    const int value = small(c, 0, 255);
    const int matchCount = small(c, 0, 3);
    drawTile(x, y, value, matchCount);
}

void drawSomething(Choices& c) {
    switch (c.below(8)) {
    case 0: {
        const Rect r = rect(c);
        fillRect(r.x0, r.y0, r.x1, r.y1, c.word());
        break;
    }
    case 1: {
        const Rect r = rect(c);
        drawBackground(r.x0, r.y0, r.x1, r.y1);
        break;
    }
    case 2: {
        tickCount = c.any();
        const Rect r = rect(c);
        dimRect(r.x0, r.y0, r.x1, r.y1);
        break;
    }
    case 3: {
        const Text t = textCall(c);
        drawGlyph(t.position, small(c, firstGlyphCode - 2, lastGlyphCode + 2), t.scale, t.colour);
        break;
    }
    case 4: {
        const Text t = textCall(c);
        drawGlyphs(t.position, t.text, t.scale, t.colour);
        break;
    }
    case 5: {
        const Text t = textCall(c);
        drawShadowText(t.position, t.text, t.scale, t.colour);
        break;
    }
    case 6:
        drawSomeSprite(c);
        break;
    default:
        drawSomeTile(c);
        break;
    }
}

constexpr int drawingCalls = 20000;
constexpr int callsPerFrameHash = 64;

std::uint64_t drawing(std::uint32_t seed) {
    Choices c(seed);
    seedRandom(seed);
    generateBackground();
    canvas.fill(0);
    framePixels = canvas.data();
    Digest d;
    for (int call = 1; call <= drawingCalls; ++call) {
        drawSomething(c);
        if (call % callsPerFrameHash == 0) d.addFrame(canvas.data());
    }
    return d.hash;
}

// --- Worlds -----------------------------------------------------------------------

constexpr int newWorlds = 60;

// New games from many seeds, and their first simulation steps.
std::uint64_t randomWorlds(std::uint32_t seed) {
    Choices c(seed);
    gameState = Playing;
    Digest d;
    for (int w = 0; w < newWorlds; ++w) {
        seedRandom(c.word());
        newGame();
        addWorlds(d);
        addValues(d);
        for (int step = 0; step < 4; ++step) simulateStep();
        addWorlds(d);
        if (w % 10 == 0) {
            for (int i = 0; i < noiseTableSize; ++i) d.add(noiseTable[i].load());
        }
    }
    return d.hash;
}

constexpr int anyCellWorlds = 200;

// Any value in any cell, then the simulation, the move step with an arrow held
// and the explosions of what the worlds disagree on.
std::uint64_t worldsOfAnyCells(std::uint32_t seed) {
    Choices c(seed);
    static std::array<std::uint8_t, keyCount> keys{};
    keyState = keys.data();
    gameState = Playing;
    Digest d;
    constexpr int arrows[] = {0, keyRight, keyLeft, keyUp, keyDown};
    for (int w = 0; w < anyCellWorlds; ++w) {
        for (World& world : worlds)
            for (Cell& cell : world) cell = static_cast<Cell>(c.word());
        for (int step = 0; step < 6; ++step) {
            keys.fill(0);
            keys[static_cast<std::size_t>(arrows[c.below(5)])] = 1;
            tickCount = c.any();
            simulateStep();
            movePlayer();
            const int world = c.below(worldCount);
            explodeCell(world, c.below(cellCount));
            explodeArea(world, c.below(cellCount));
            explodeDifferences();
            d.add(findAnyPlayer());
            d.add(readDirection());
        }
        addWorlds(d);
        addValues(d);
    }
    return d.hash;
}

// --- Sound ------------------------------------------------------------------------

constexpr int soundBuffers = 4000;
constexpr std::int32_t shownWorlds[] = {0, 1, 2, 16, 17, 18};

// The synthesiser at any sample clock, with any envelopes sounding, in every
// world and with the switch latch; a fresh noise table now and then.
std::uint64_t sound(std::uint32_t seed) {
    Choices c(seed);
    Digest d;
    for (int b = 0; b < soundBuffers; ++b) {
        if (b % 500 == 0) {
            seedRandom(c.word());
            generateNoiseTable();
        }
        sampleClock = c.any();
        currentWorld = shownWorlds[c.below(6)];
        musicOn = c.below(2);
        explosionEnvelope = c.oneIn(2) ? c.any() : c.below(30000);
        rumbleEnvelope = c.oneIn(2) ? c.any() : c.below(30000);
        chimeEnvelope = c.oneIn(2) ? c.any() : c.below(30000);
        addSound(d, 512);
        addValues(d);
    }
    return d.hash;
}

// --- The table --------------------------------------------------------------------

struct Stream {
    const char* name;
    std::uint64_t (*run)(std::uint32_t seed);
    std::uint32_t seed;
};

constexpr Stream streams[] = {
    {"play-1", play, 1},
    {"play-4242", play, 4242},
    {"play-90125", play, 90125},
    {"play-4294967295", play, 4294967295u},
    {"title-drift", titleDrift, 0},
    {"drawing-7", drawing, 7},
    {"drawing-20261222", drawing, 20261222},
    {"random-worlds", randomWorlds, 3},
    {"any-cells", worldsOfAnyCells, 11},
    {"sound", sound, 5},
};

std::vector<std::string> digestLines() {
    drive::startHeadless();
    std::vector<std::string> lines;
    for (const Stream& s : streams) {
        // Every stream from a game just started, whatever the one before left.
        drive::restartFrom(s.seed);
        char line[128];
        std::snprintf(line, sizeof line, "%s %016" PRIx64, s.name, s.run(s.seed));
        lines.emplace_back(line);
    }
    drive::stopHeadless();
    return lines;
}

std::vector<std::string> readLines(const char* path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int compare(const std::vector<std::string>& got, const char* expectedPath) {
    const std::vector<std::string> expected = readLines(expectedPath);
    if (expected.empty()) {
        std::printf("no digests in %s\n", expectedPath);
        return 2;
    }
    int differences = 0;
    for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(nothing)";
        const std::string have = i < got.size() ? got[i] : "(nothing)";
        if (want == have) continue;
        if (differences++ == 0)
            std::printf("the first stream that differs: %s\n",
                        have.substr(0, have.find(' ')).c_str());
        std::printf("- %s\n+ %s\n", want.c_str(), have.c_str());
    }
    if (differences != 0) {
        std::printf("%d of %zu streams differ from %s. On wasm: this target plays another game "
                    "than the desktop, a fault. On the desktop after a deliberate change of "
                    "behaviour: cmake --build build/release --target zorv-digests-expected, and "
                    "commit the new digests with the change\n",
                    differences, expected.size(), expectedPath);
        return 1;
    }
    std::printf("%zu streams as expected\n", got.size());
    return 0;
}

} // namespace
} // namespace zorv

int main(int argc, char** argv) {
    if (argc == 2) return zorv::compare(zorv::digestLines(), argv[1]);
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        std::ofstream out(argv[2]);
        for (const std::string& line : zorv::digestLines()) out << line << '\n';
        return out ? 0 : 2;
    }
    std::fprintf(stderr, "usage: zorv-digests EXPECTED | --write OUT\n");
    return 2;
}
