// A run kept and restored goes on exactly as if it had never stopped. Plays
// a recording headless on the game's core and writes, after every tick, a
// digest of everything the game holds, part by part: the worlds, the frame
// drawn, the sound made, every value, the generator, the art, the keys.
//
//   kept-run whole RECORDING FOLDER
//       the uninterrupted run: FOLDER/whole.digests, and at each stop of a
//       kind worth keeping at (start-up's title, play, just before and after a
//       link, an explosion sounding, the figure lost, the music off, the
//       switch static, an event waiting) FOLDER/stop-T.kept and a line of
//       FOLDER/stops
//   kept-run resume RECORDING FOLDER T
//       a fresh process: another game, then the run kept at T restored and
//       played to the end; every digest must equal the uninterrupted run's
//   kept-run every RECORDING
//       in one process, the run kept, scrambled and restored after every
//       tick: the end must be the uninterrupted run's
//   kept-run leave-out FIELD|all FOLDER...
//       the restore with one field left as the fresh process holds it, from
//       every stop of the folders until one differs: passes when the
//       comparison notices, naming what differs
// Not part of the game.

#include "common/common.hpp"
#include "driver.hpp"
#include "game/game.hpp"
#include "keep/keep.hpp"
#include "recording.hpp"
#include "render/render.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zorv {
namespace {

// --- The digest of one tick ---------------------------------------------------

using Part = std::pair<const char*, std::uint64_t>;

std::uint64_t hashWords(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint64_t hash = drive::hashStart;
    for (std::size_t i = 0; i + 8 <= length; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * 1099511628211ull;
    }
    return drive::hashBytes(bytes + length / 8 * 8, length % 8, hash);
}

std::uint64_t value(std::int64_t v) { return static_cast<std::uint64_t>(v); }

// A tick's worth of sound at the game's rate, in pieces as a platform asks.
std::uint64_t soundOfOneTick() {
    std::array<std::int16_t, 485> piece{};
    std::uint64_t hash = drive::hashStart;
    for (int n = 0; n < 3; ++n) {
        synthesise(nullptr, reinterpret_cast<std::uint8_t*>(piece.data()), 2 * 485);
        hash = drive::hashBytes(piece.data(), sizeof piece, hash);
    }
    return hash;
}

std::uint64_t noiseTableHash() {
    std::array<std::int16_t, noiseTableSize> copy{};
    for (int i = 0; i < noiseTableSize; ++i) copy[static_cast<std::size_t>(i)] = noiseTable[i];
    return hashWords(copy.data(), sizeof copy);
}

std::uint64_t keysHash() {
    std::uint64_t hash = drive::hashStart;
    for (int key = 0; key < keyCount; ++key) {
        const std::uint8_t held = isKeyHeld(key) ? 1 : 0;
        hash = drive::hashBytes(&held, 1, hash);
    }
    return hash;
}

std::uint64_t queueHash() {
    std::uint64_t hash = drive::hashStart;
    for (int n = 0; n < queuedKeyEvents(); ++n) {
        const KeyEvent event = queuedKeyEvent(n);
        const std::int32_t words[] = {event.pressed ? 1 : 0, event.key};
        hash = drive::hashBytes(words, sizeof words, hash);
    }
    return hash;
}

// The sound is made after the frame and the tick, as the audio thread would
// between two passes; the values are read after it.
std::vector<Part> partsOfTick() {
    std::vector<Part> parts = {
        {"frame", drive::frameHash()},
        {"worlds", hashWords(worlds.data(), sizeof worlds)},
        {"sound", soundOfOneTick()},
    };
    const std::vector<Part> values = {
        {"gameState", value(gameState)},
        {"currentWorld", value(currentWorld)},
        {"musicOn", value(musicOn)},
        {"facing", value(facing)},
        {"tickCount", value(tickCount)},
        {"cameraX", value(cameraX)},
        {"cameraY", value(cameraY)},
        {"cameraTargetX", value(cameraTargetX)},
        {"cameraTargetY", value(cameraTargetY)},
        {"playerMissing", value(playerMissing)},
        {"cordsLinked", value(cordsLinked)},
        {"highScore", value(highScore)},
        {"staticSeed", value(staticSeed)},
        {"randomGenerator", value(randomGeneratorState())},
        {"sampleClock", value(sampleClock)},
        {"explosionEnvelope", value(explosionEnvelope)},
        {"rumbleEnvelope", value(rumbleEnvelope)},
        {"chimeEnvelope", value(chimeEnvelope)},
        {"background", hashWords(backgroundTexture.data(), sizeof backgroundTexture)},
        {"noiseTable", noiseTableHash()},
        {"heldKeys", keysHash()},
        {"queuedEvents", queueHash()},
    };
    parts.insert(parts.end(), values.begin(), values.end());
    return parts;
}

std::string lineOf(int tick, const std::vector<Part>& parts) {
    std::string line = "tick " + std::to_string(tick);
    char hex[24];
    for (const Part& p : parts) {
        std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(p.second));
        line.append(" ").append(p.first).append("=").append(hex);
    }
    return line;
}

// The names of the parts in which two lines differ.
std::string differingParts(const std::string& want, const std::string& have) {
    std::istringstream a(want), b(have);
    std::string wa, wb, names;
    while (a >> wa && b >> wb)
        if (wa != wb) names.append(" ").append(wa, 0, wa.find('='));
    if ((a >> wa) || (b >> wb)) names += " (the lines end apart)";
    return names;
}

// --- Playing ------------------------------------------------------------------

constexpr std::uint32_t otherSeedStep = 0x9E3779B9u;

// Start-up's state, the sound's clock too, which nothing else sets back.
void startAt(std::uint32_t seed) {
    drive::startHeadless();
    drive::restartFrom(seed);
    sampleClock = 0;
}

// Plays tick `tick` (its actions, then its pass): false once the game ended.
bool playTick(const Recording& r, int tick) {
    const auto [from, to] = r.actions.equal_range(tick);
    for (auto a = from; a != to; ++a) perform(a->second);
    if (drive::runPass(tickLength) != 1) fail("a pass ran other than one tick");
    return gameState != Quit;
}

// From tick `first` to the end, a digest line after every tick.
std::vector<std::string> playFrom(const Recording& r, int first) {
    std::vector<std::string> lines;
    for (int tick = first; tick < r.ticks; ++tick) {
        const bool goesOn = playTick(r, tick);
        lines.push_back(lineOf(tick + 1, partsOfTick()));
        if (!goesOn) break;
    }
    return lines;
}

// --- Where to stop ------------------------------------------------------------

struct Watch {
    const char* kind;
    bool (*now)();
};

bool arrowHeld() {
    return isKeyHeld(keyRight) || isKeyHeld(keyLeft) || isKeyHeld(keyUp) || isKeyHeld(keyDown);
}
bool anyExplosion() {
    for (const World& w : worlds)
        for (Cell c : w)
            if (isExplosion(c)) return true;
    return false;
}
// A link is seen after the tick that made it, by its score and its chime
// (a prepared position scores without one); the stop before it is the tick
// before.
std::int32_t linksBefore = 0;
std::int32_t chimeBefore = 0;
bool linkedThisTick() { return cordsLinked > linksBefore && chimeEnvelope > chimeBefore; }

const Watch watches[] = {
    {"title", [] { return gameState == Title; }},
    {"play", [] { return gameState == Playing && arrowHeld(); }},
    {"after-link", linkedThisTick},
    {"explosion", [] { return explosionEnvelope > 0 && anyExplosion(); }},
    {"lost", [] { return gameState == Playing && playerMissing == 1; }},
    {"music-off", [] { return musicOn == 0; }},
    {"switch", [] { return currentWorld > 2; }},
    {"event-waiting", [] { return queuedKeyEvents() > 0; }},
};

void writeFile(const std::string& path, const void* data, std::size_t length) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
    if (!out) fail("cannot write " + path);
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string stopPath(const std::string& folder, int tick) {
    return folder + "/stop-" + std::to_string(tick) + ".kept";
}

int whole(const Recording& r, const std::string& folder) {
    startAt(r.seed);
    std::vector<std::string> lines;
    std::string stops;
    std::vector<bool> seen(std::size(watches), false);
    KeptRun kept{};
    KeptRun before{};
    keepRun(before);
    writeFile(stopPath(folder, 0), before.data(), before.size());
    stops.append("0 start\n");
    for (int tick = 0; tick < r.ticks; ++tick) {
        linksBefore = cordsLinked;
        chimeBefore = chimeEnvelope;
        const bool goesOn = playTick(r, tick);
        // The sound of this tick is part of the state a stop after it keeps.
        lines.push_back(lineOf(tick + 1, partsOfTick()));
        if (!goesOn) break;
        std::string kinds;
        for (std::size_t w = 0; w < std::size(watches); ++w) {
            if (seen[w] || !watches[w].now()) continue;
            seen[w] = true;
            kinds.append(" ").append(watches[w].kind);
        }
        // Just before the link: the state kept before this tick.
        if (linkedThisTick() && stops.find("before-link") == std::string::npos) {
            writeFile(stopPath(folder, tick), before.data(), before.size());
            stops.append(std::to_string(tick)).append(" before-link\n");
        }
        keepRun(kept);
        if (!kinds.empty()) {
            writeFile(stopPath(folder, tick + 1), kept.data(), kept.size());
            stops.append(std::to_string(tick + 1)).append(kinds).append("\n");
        }
        before = kept;
    }
    std::ofstream out(folder + "/whole.digests");
    for (const std::string& line : lines) out << line << '\n';
    std::ofstream(folder + "/stops") << stops;
    std::printf("%zu ticks; stops:\n%s", lines.size(), stops.c_str());
    return out ? 0 : 2;
}

// Compares lines from tick `first` on with the uninterrupted run's; prints
// the first that differs and what in it. Returns whether all were equal.
bool sameAsWhole(const std::vector<std::string>& got, const std::vector<std::string>& whole,
                 int first, bool quiet = false) {
    for (std::size_t i = 0; i < std::max(got.size(), whole.size() - first); ++i) {
        const std::size_t w = static_cast<std::size_t>(first) + i;
        const std::string want = w < whole.size() ? whole[w] : "(nothing)";
        const std::string have = i < got.size() ? got[i] : "(nothing)";
        if (want == have) continue;
        if (!quiet)
            std::printf("after tick %d the restored run differs in:%s\n", first + 1 + int(i),
                        differingParts(want, have).c_str());
        return false;
    }
    return true;
}

// The fresh process first plays another game from another seed, so that
// nothing it holds can stand in for what the kept run restores.
void startOtherGame(const Recording& r) {
    startAt(r.seed + otherSeedStep);
    for (int tick = 0; tick < 40; ++tick) {
        if (tick == 3) drive::pressKey('x');
        drive::runPass(tickLength);
    }
}

int resume(const Recording& r, const std::string& folder, int tick) {
    startOtherGame(r);
    const std::vector<std::uint8_t> kept = readFile(stopPath(folder, tick));
    if (!restoreRun(kept.data(), kept.size())) fail("the kept run was refused");
    const bool same = sameAsWhole(playFrom(r, tick), readLines(folder + "/whole.digests"), tick);
    if (same) std::printf("restored at tick %d: every digest as in the uninterrupted run\n", tick);
    return same ? 0 : 1;
}

int everyTick(const Recording& r) {
    startAt(r.seed);
    const std::vector<std::string> uninterrupted = playFrom(r, 0);
    startAt(r.seed);
    std::vector<std::string> lines;
    KeptRun kept{};
    for (int tick = 0; tick < r.ticks; ++tick) {
        keepRun(kept);
        drive::restartFrom(r.seed + otherSeedStep + static_cast<std::uint32_t>(tick));
        if (!restoreRun(kept.data(), kept.size())) fail("a kept run was refused");
        const bool goesOn = playTick(r, tick);
        lines.push_back(lineOf(tick + 1, partsOfTick()));
        if (!goesOn) break;
    }
    const bool same = sameAsWhole(lines, uninterrupted, 0);
    if (same)
        std::printf("kept and restored after each of %zu ticks: as uninterrupted\n", lines.size());
    return same ? 0 : 1;
}

const KeptField* fieldNamed(const std::string& name) {
    for (const KeptField& f : keptFields)
        if (name == f.name) return &f;
    return nullptr;
}

// One field of the kept run replaced by the fresh process's own: what a
// restore that left that global alone would give.
bool noticedFrom(const Recording& r, const std::string& folder, int tick, const KeptField& field) {
    startOtherGame(r);
    std::vector<std::uint8_t> file = readFile(stopPath(folder, tick));
    KeptRun kept{};
    KeptRun fresh{};
    std::memcpy(kept.data(), file.data(), std::min(file.size(), kept.size()));
    keepRun(fresh);
    std::memcpy(kept.data() + field.offset, fresh.data() + field.offset, field.size);
    sealKeptRun(kept);
    if (!restoreRun(kept.data(), kept.size())) {
        std::printf("%s left out at %s tick %d: the restore refuses it\n", field.name,
                    folder.c_str(), tick);
        return true;
    }
    Recording shortly = r;
    shortly.ticks = std::min(r.ticks, tick + 2);
    const std::vector<std::string> lines = playFrom(shortly, tick);
    const std::vector<std::string> all = readLines(folder + "/whole.digests");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& want = all[static_cast<std::size_t>(tick) + i];
        if (want == lines[i]) continue;
        std::printf("%s left out at %s tick %d: differs in:%s\n", field.name, folder.c_str(), tick,
                    differingParts(want, lines[i]).c_str());
        return true;
    }
    return false;
}

bool noticed(const KeptField& field, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        const Recording r = readRecording(readLines(folder + "/recording")[0]);
        for (const std::string& stop : readLines(folder + "/stops"))
            if (noticedFrom(r, folder, std::stoi(stop), field)) return true;
    }
    std::printf("%s left out: no stop showed a difference\n", field.name);
    return false;
}

// One field by name, or all of them, each named in what it prints.
int leaveOut(const std::string& name, const std::vector<std::string>& folders) {
    if (name != "all") {
        const KeptField* field = fieldNamed(name);
        if (field == nullptr) fail("no kept field " + name);
        return noticed(*field, folders) ? 0 : 1;
    }
    int unnoticed = 0;
    for (const KeptField& field : keptFields)
        if (!noticed(field, folders)) ++unnoticed;
    return unnoticed == 0 ? 0 : 1;
}

} // namespace
} // namespace zorv

int main(int argc, char** argv) {
    using namespace zorv;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "whole" && argc == 4) {
        std::ofstream(std::string(argv[3]) + "/recording") << argv[2] << '\n';
        return whole(readRecording(argv[2]), argv[3]);
    }
    if (mode == "resume" && argc == 5)
        return resume(readRecording(argv[2]), argv[3], std::stoi(argv[4]));
    if (mode == "every" && argc == 3) return everyTick(readRecording(argv[2]));
    if (mode == "leave-out" && argc >= 4)
        return leaveOut(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    std::fprintf(stderr, "usage: kept-run whole RECORDING FOLDER | resume RECORDING FOLDER T | "
                         "every RECORDING | leave-out FIELD FOLDER...\n");
    return 2;
}
