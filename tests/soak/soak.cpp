// Hours of play in minutes: the game's own passes, ticks and input step, fed a
// seeded random stream of key presses, releases and held keys on SDL's dummy
// drivers, with the clock stalling now and then. After every pass it checks
// what the game promises about its values and its frame, and over the run it
// checks that memory stays flat.
//
//   zorv-soak TICKS [SEED] [--no-memory-check]

#include "common/common.hpp"
#include "driver.hpp"
#include "render/render.hpp"
#include "shell/shell.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

#include <SDL.h>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// Where the program's zero-filled static data begins and ends, as the linker
// marks them.
extern "C" char __bss_start[];
extern "C" char _end[];

namespace zorv {
namespace {

using drive::holdKey;
using drive::queueKeyEvent;

std::mt19937 stream;

int below(int n) { return static_cast<int>(stream() % static_cast<unsigned>(n)); }
bool chance(int inThousand) { return below(1000) < inThousand; }

// --- The keyboard ----------------------------------------------------------

struct KeyWeight {
    int key;
    int weight;
};

// Mostly the keys that play, now and then the ones that change the game's
// mode, and a share of any key at all (modifiers, keypad, codes no keyboard
// has). Esc is rare so that games last long enough to reach the drift.
constexpr std::array<KeyWeight, 10> keyWeights{{
    {SDLK_RIGHT, 120},
    {SDLK_LEFT, 120},
    {SDLK_UP, 120},
    {SDLK_DOWN, 120},
    {SDLK_TAB, 40},
    {SDLK_SPACE, 30},
    {SDLK_m, 8},
    {SDLK_RETURN, 4},
    {SDLK_ESCAPE, 1},
    {-1, 60}, // any code
}};

int pickKey() {
    int total = 0;
    for (const KeyWeight& k : keyWeights) total += k.weight;
    int r = below(total);
    for (const KeyWeight& k : keyWeights) {
        if (r < k.weight) return k.key >= 0 ? k.key : below(keyCount);
        r -= k.weight;
    }
    return SDLK_RIGHT;
}

std::array<bool, keyCount> held{};

void toggleKey(int key) {
    held[key] = !held[key];
    queueKeyEvent(key, held[key]);
    holdKey(key, held[key]);
}

// Between two passes: nothing, a key pressed or released, a tap whose press
// and release both land in the queue, a burst of mashing that overfills the
// queue, or a held state that changes without its event.
void feedKeyboard() {
    const int r = below(1000);
    if (r < 600) return;
    if (r < 900) {
        toggleKey(pickKey());
    } else if (r < 960) {
        const int key = pickKey();
        queueKeyEvent(key, true);
        queueKeyEvent(key, false);
    } else if (r < 975) {
        for (int n = below(300); n > 0; --n) queueKeyEvent(pickKey(), chance(500));
    } else {
        const int key = pickKey();
        held[key] = !held[key];
        holdKey(key, held[key]);
    }
}

// --- The first thousand ticks ----------------------------------------------

// Before the random stream, every path that first touches memory once: the
// full-screen toggle in and out of a drawing pass, on the title and in play,
// with frames presented both ways, the world switch, the music and a return
// to the title. Memory measured after this is what the game needs.
struct TourStep {
    int key;
    int passes; // presented passes after the press and release
};

constexpr std::array<TourStep, 10> tour{{
    {SDLK_RETURN, 20},
    {SDLK_RETURN, 20},
    {SDLK_a, 40},
    {SDLK_RETURN, 40},
    {SDLK_TAB, 40},
    {SDLK_RETURN, 40},
    {SDLK_m, 20},
    {SDLK_m, 20},
    {SDLK_ESCAPE, 40},
    {SDLK_RETURN, 40},
}};

std::uint64_t runTour() {
    std::uint64_t ran = 0;
    for (const TourStep& step : tour) {
        queueKeyEvent(step.key, true);
        holdKey(step.key, true);
        for (int n = 0; n < step.passes; ++n) {
            if (n == 8) {
                queueKeyEvent(step.key, false);
                holdKey(step.key, false);
            }
            ran += static_cast<std::uint64_t>(drive::runPresentedPass(tickLength));
            ran += static_cast<std::uint64_t>(drive::runPass(tickLength));
        }
    }
    return ran;
}

// --- Positions a new game is given now and then ------------------------------

// Cords standing on the same cell in all three worlds link at their first
// push, so random steps make links and the games reach the drift.
void layLinkBait() {
    for (int n = 0; n < 48; ++n) {
        const int cell = (below(worldSide - 2) + 1) * worldSide + below(worldSide - 2) + 1;
        for (World& w : worlds)
            if (w[cell] < 32 && kindOf(w[cell]) != Player) w[cell] = Cord;
    }
}

// Any value in any cell of any world, as the drift and pushes across
// disagreeing worlds can leave.
void scatterOddValues() {
    for (int n = below(200); n > 0; --n)
        worlds[below(worldCount)][below(cellCount)] = static_cast<Cell>(below(256));
}

void prepareNewGame() {
    if (chance(600)) layLinkBait();
    if (chance(300)) scatterOddValues();
    if (chance(300)) {
        cordsLinked = below(12);
        if (highScore < cordsLinked) highScore = cordsLinked;
    }
}

// --- The clock ---------------------------------------------------------------

// Mostly one tick a pass; sometimes a fast pass with none, a slow frame, or
// a stall of up to a few seconds after which the ticks run back to back.
std::uint32_t nextPassLength() {
    const int r = below(1000);
    if (r < 850) return tickLength;
    if (r < 930) return static_cast<std::uint32_t>(below(static_cast<int>(tickLength)));
    if (r < 995) return tickLength + static_cast<std::uint32_t>(below(100));
    return static_cast<std::uint32_t>(below(4000));
}

// --- What the game promises --------------------------------------------------

struct Bounds {
    std::int32_t low, high;
    bool holds(std::int32_t v) const { return v >= low && v <= high; }
};

// The camera's sources: the move step's aim at any cell, a new game's aim at
// the start cell and the title drift's curve; easing never leaves the span
// of its start (0) and its targets.
constexpr Bounds cameraXBounds{336 - 32 * (worldSide - 1), 1024};
constexpr Bounds cameraYBounds{264 - 32 * (worldSide - 1), 1024};
constexpr Bounds envelopeBounds{0, 65536};

std::uint64_t passes = 0;
std::uint64_t ticks = 0;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "soak: after %llu ticks (%llu passes): %s\n",
                 static_cast<unsigned long long>(ticks), static_cast<unsigned long long>(passes),
                 what.c_str());
    std::exit(1);
}

// Takes the message as it is written, so that a check that holds builds no
// string: a check of every pass would otherwise allocate on every pass.
void expect(bool holds, const char* what) {
    if (!holds) fail(what);
}

struct Check {
    bool holds;
    const char* what;
    long value;
};

// After every pass. Nothing here allocates unless a check fails: the soak's
// own allocations would blur the memory trend it judges.
void checkValues() {
    const std::int32_t w = currentWorld;
    const std::array<Check, 14> checks{{
        {gameState == Playing || gameState == Title || gameState == Quit, "gameState", gameState},
        {(w >= 0 && w <= 2) || (w >= 16 && w <= 18), "currentWorld", w},
        {cameraXBounds.holds(cameraX), "cameraX", cameraX},
        {cameraXBounds.holds(cameraTargetX), "cameraTargetX", cameraTargetX},
        {cameraYBounds.holds(cameraY), "cameraY", cameraY},
        {cameraYBounds.holds(cameraTargetY), "cameraTargetY", cameraTargetY},
        {envelopeBounds.holds(explosionEnvelope), "explosionEnvelope", explosionEnvelope},
        {envelopeBounds.holds(rumbleEnvelope), "rumbleEnvelope", rumbleEnvelope},
        {envelopeBounds.holds(chimeEnvelope), "chimeEnvelope", chimeEnvelope},
        {musicOn == 0 || musicOn == 1, "musicOn", musicOn},
        {facing >= 0 && facing <= 3, "facing", facing},
        {playerMissing == 0 || playerMissing == 1, "playerMissing", playerMissing},
        {tickCount >= 0, "tickCount", tickCount},
        {cordsLinked >= 0 && cordsLinked <= highScore, "cordsLinked (above highScore)",
         cordsLinked},
    }};
    for (const Check& c : checks)
        if (!c.holds) fail(std::string(c.what) + " " + std::to_string(c.value));
    expect(drive::frameStayedInside(), "a pixel was drawn outside the frame");
}

// --- Memory ------------------------------------------------------------------

// The budget judges memory the game takes as it runs. Two things looked like
// that and were not, and one hid it; all three are dealt with before SDL
// starts:
//
// - The game's state is static tables, fixed in size when the program loads,
//   but the kernel backs a page only when it is first written. The shell's
//   fallback frame is written only when Return toggles full screen in a title
//   pass that the soak draws without presenting, from whatever row the pass
//   had reached, so its pages came in one by one over the whole run: 140 kB of
//   the 200 kB the peak grew by. The zero-filled static data is backed in full
//   at the start.
// - Reading /proc through a stream grew the process by 64 kB just after the
//   first reading. Memory is read into a fixed buffer instead.
// - The allocator raises its threshold for mapping a block of its own to the
//   size of the largest block freed, so after the first mode change SDL's
//   surfaces (1.2 and 3 MB) come from the heap, whose holes then stay resident
//   at several megabytes: a leak of 1 kB for every full-screen toggle (877 kB
//   over the run) filled them and passed unseen. With a fixed threshold the
//   surfaces are mapped and unmapped whole, and resident memory follows what
//   is in use.
//
// What is left, the heap and SDL's mappings, is the game's. It differs by
// mode and by whether a frame has been drawn into the latest surfaces, so the
// trend is sampled only after a frame presented in the window; the peaks are
// over everything. SDL itself keeps a mutex (48 bytes with the allocator's
// header) for every SDL_SetVideoMode, so a thousand full-screen toggles leak
// 48 kB inside SDL; that stays measured.
void backStaticData() {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(__bss_start) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(_end);
    if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0) return;
    // Kernels before 5.14: write every page with what it holds, which is safe
    // only here, before SDL starts its audio thread.
    for (std::uintptr_t at = begin; at < end; at += page) {
        volatile char* const byte = reinterpret_cast<volatile char*>(at);
        *byte = *byte;
    }
}

void prepareMemoryReadings() {
    backStaticData();
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
}

// Resident and peak resident kilobytes of this process.
struct Memory {
    long resident = 0, peak = 0;
};

long readField(const char* text, const char* key) {
    const char* at = std::strstr(text, key);
    return at != nullptr ? std::strtol(at + std::strlen(key), nullptr, 10) : 0;
}

Memory readMemory() {
    static std::array<char, 8192> text;
    std::size_t length = 0;
    const int file = open("/proc/self/status", O_RDONLY);
    if (file < 0) fail("cannot read /proc/self/status");
    while (length < text.size() - 1) {
        const ssize_t n = read(file, text.data() + length, text.size() - 1 - length);
        if (n <= 0) break;
        length += static_cast<std::size_t>(n);
    }
    close(file);
    text[length] = '\0';
    return {readField(text.data(), "VmRSS:"), readField(text.data(), "VmHWM:")};
}

constexpr std::uint64_t memorySamples = 256;

struct MemorySample {
    double tick;
    double resident;
};

// Flat means: the least-squares trend of the resident size over the run,
// after the first thousand ticks, adds less than 1% across the whole run,
// and the peak at the end is within 1% of the peak after a thousand ticks.
void checkMemoryFlat(const std::vector<MemorySample>& samples, const Memory& early,
                     const Memory& late) {
    if (samples.size() < 8) fail("too few memory samples");
    double st = 0, sr = 0;
    for (const MemorySample& s : samples) st += s.tick, sr += s.resident;
    const double n = static_cast<double>(samples.size());
    const double mt = st / n, mr = sr / n;
    double cov = 0, var = 0;
    for (const MemorySample& s : samples) {
        cov += (s.tick - mt) * (s.resident - mr);
        var += (s.tick - mt) * (s.tick - mt);
    }
    const double growth = cov / var * (samples.back().tick - samples.front().tick);
    std::printf("soak: resident %.0f kB on average, trend %+.1f kB over the run; peak %ld kB "
                "after a thousand ticks, %ld kB at the end\n",
                mr, growth, early.peak, late.peak);
    expect(growth < 0.01 * mr, "resident memory grows over the run");
    expect(static_cast<double>(late.peak) <= 1.01 * static_cast<double>(early.peak),
           "peak memory grew by more than 1%");
}

// --- The run -----------------------------------------------------------------

struct Counts {
    std::uint64_t games = 0, quits = 0, links = 0, drifts = 0, deepest = 0, toggles = 0;
};

int soak(std::uint64_t targetTicks, std::uint32_t seed, bool memoryCheck) {
    stream.seed(seed);
    if (memoryCheck) prepareMemoryReadings();
    drive::startHeadless();
    drive::restartFrom(seed);
    Counts counts;
    std::vector<MemorySample> samples;
    samples.reserve(memorySamples + 1);
    Memory early;
    std::uint64_t nextSample = 1000;
    ticks = runTour();
    std::int32_t lastState = gameState;
    std::int32_t lastLinks = cordsLinked;
    while (ticks < targetTicks) {
        feedKeyboard();
        const std::uint32_t length = nextPassLength();
        const std::uint32_t flagsBefore = videoFlags;
        const bool presented = (passes & 63) == 0;
        ticks += static_cast<std::uint64_t>(presented ? drive::runPresentedPass(length)
                                                      : drive::runPass(length));
        ++passes;
        if (videoFlags != flagsBefore) ++counts.toggles;
        checkValues();
        if (gameState == Quit) {
            // Esc on the title ends the program; the soak goes on as a new run.
            ++counts.quits;
            held.fill(false);
            drive::restartFrom(static_cast<std::uint32_t>(stream()));
        }
        if (gameState == Playing && lastState == Title) {
            ++counts.games;
            prepareNewGame();
        }
        if (cordsLinked > lastLinks) {
            ++counts.links;
            if (cordsLinked > 8) ++counts.drifts;
        }
        if (static_cast<std::uint64_t>(cordsLinked) > counts.deepest) counts.deepest = cordsLinked;
        lastState = gameState;
        lastLinks = cordsLinked;
        const bool windowShown =
            presented && videoFlags == flagsBefore && (videoFlags & SDL_FULLSCREEN) == 0;
        if (ticks >= nextSample && windowShown) {
            const Memory m = readMemory();
            if (samples.empty()) early = m;
            samples.push_back({static_cast<double>(ticks), static_cast<double>(m.resident)});
            nextSample = ticks + targetTicks / memorySamples + 1;
        }
    }
    std::printf("soak: %llu ticks in %llu passes: %llu games, %llu quits, %llu links "
                "(%llu into the drift, deepest %llu), %llu full-screen toggles\n",
                static_cast<unsigned long long>(ticks), static_cast<unsigned long long>(passes),
                static_cast<unsigned long long>(counts.games),
                static_cast<unsigned long long>(counts.quits),
                static_cast<unsigned long long>(counts.links),
                static_cast<unsigned long long>(counts.drifts),
                static_cast<unsigned long long>(counts.deepest),
                static_cast<unsigned long long>(counts.toggles));
    expect(counts.games > 0 && counts.links > 0, "the key stream never played");
    if (memoryCheck) checkMemoryFlat(samples, early, readMemory());
    SDL_Quit();
    return 0;
}

} // namespace
} // namespace zorv

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zorv-soak TICKS [SEED] [--no-memory-check]\n");
        return 2;
    }
    const auto ticks = std::strtoull(argv[1], nullptr, 10);
    const auto seed =
        argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1u;
    const bool memoryCheck = !(argc > 3 && std::strcmp(argv[3], "--no-memory-check") == 0);
    return zorv::soak(ticks, seed, memoryCheck);
}
