// Plays a recorded input stream headless from a fixed seed through the game's
// own passes and ticks, one tick a pass, and writes a short dump at set
// ticks: the tick, the state, the score, a hash of each world and of the frame
// drawn in that pass. The dump is compared with the expected one checked in
// beside the recording, so that any change in the game's behaviour shows.
//
//   zorv-replay RECORDING EXPECTED     compare, print the differences
//   zorv-replay RECORDING --write OUT  write the dump (after a deliberate change)
//
// A recording is lines of words; '#' starts a comment.
//   seed N                 the seed of the game's generator
//   ticks N                how many ticks to play
//   dump T T ...           ticks after which to dump
//   dump every N           a dump after every Nth tick
//   at T ACTION ...        before the pass that runs tick T+1:
//     press KEY            key event and key held, as a real press
//     release KEY          key event and key released
//     tap KEY              a press and a release both queued, the key never
//                          seen held (typed faster than the input step polls)
//     hold KEY / let KEY   held state only, no event
//     links N              a prepared position: N links already scored
//     cord DX DY           a cord in all three worlds at that offset from the
//                          figure (as found in world 0)
//     clear DX DY          open ground in all three worlds there
// KEY is a name (right, left, up, down, tab, space, return, escape, a..z)
// or a key code (the game's, which are SDL 1.2's). A dump line also says which world is shown (with
// the switch latch), whether the music plays and where the figure stands in the shown world (-1
// where it is lost); the replay ends early, with a last line, when Esc on the title screen ends the
// game.

#include "common/common.hpp"
#include "driver.hpp"
#include "game/game.hpp"
#include "world/world.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zorv {
namespace {

struct Action {
    std::string verb;
    std::vector<std::string> words;
};

struct Recording {
    std::uint32_t seed = 1;
    int ticks = 0;
    std::set<int> dumps;
    int dumpEvery = 0;
    bool dumpsAfter(int tick) const {
        return dumps.count(tick) != 0 || (dumpEvery != 0 && tick % dumpEvery == 0);
    }
    std::multimap<int, Action> actions;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "zorv-replay: %s\n", what.c_str());
    std::exit(2);
}

long long wholeNumber(const std::string& word, long long low, long long high) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0' || errno != 0 || value < low || value > high)
        fail("not a number from " + std::to_string(low) + " to " + std::to_string(high) + ": " +
             word);
    return value;
}

// Offsets may be negative; ticks, counts and codes are not.
int number(const std::string& word) { return static_cast<int>(wholeNumber(word, -4096, 1 << 30)); }
int count(const std::string& word) { return static_cast<int>(wholeNumber(word, 0, 1 << 30)); }

int keyCode(const std::string& name) {
    static const std::map<std::string, int> named{
        {"right", keyRight}, {"left", keyLeft},   {"up", keyUp},         {"down", keyDown},
        {"tab", keyTab},     {"space", keySpace}, {"return", keyReturn}, {"escape", keyEscape},
    };
    if (const auto k = named.find(name); k != named.end()) return k->second;
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return name[0];
    const int code = count(name);
    if (code < 0 || code >= keyCount) fail("no such key: " + name);
    return code;
}

Recording readRecording(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    Recording r;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb)) continue;
        std::vector<std::string> rest;
        for (std::string w; words >> w;) rest.push_back(w);
        if (verb == "seed" && rest.size() == 1) {
            r.seed = static_cast<std::uint32_t>(wholeNumber(rest[0], 0, UINT32_MAX));
        } else if (verb == "ticks" && rest.size() == 1) {
            r.ticks = count(rest[0]);
        } else if (verb == "dump" && rest.size() == 2 && rest[0] == "every") {
            r.dumpEvery = count(rest[1]);
            if (r.dumpEvery < 1) fail("dump every takes a count of ticks");
        } else if (verb == "dump") {
            for (const std::string& w : rest) r.dumps.insert(count(w));
        } else if (verb == "at" && rest.size() >= 2) {
            r.actions.emplace(count(rest[0]), Action{rest[1], std::vector<std::string>(
                                                                  rest.begin() + 2, rest.end())});
        } else {
            fail("cannot read the line: " + line);
        }
    }
    return r;
}

// The figure as the move step finds it in the shown world, or -1.
int shownFigureCell() {
    const World& shown = worlds[(currentWorld & 3) % worldCount];
    for (int i = 0; i < cellCount; ++i)
        if (holdsPlayer(shown[i])) return i;
    return -1;
}

// The figure as the move step finds it in world 0, or the start cell.
int figureCell() {
    for (int i = 0; i < cellCount; ++i)
        if (holdsPlayer(worlds[0][i])) return i;
    return 47 * worldSide + 47;
}

int offsetFromFigure(const Action& a) {
    if (a.words.size() != 2) fail(a.verb + " takes DX DY");
    return neighbour(figureCell(), number(a.words[0]) + worldSide * number(a.words[1]));
}

void setEverywhere(int cell, Cell value) {
    for (World& w : worlds) w[cell] = value;
}

void perform(const Action& a) {
    const auto key = [&] {
        if (a.words.size() != 1) fail(a.verb + " takes one key");
        return keyCode(a.words[0]);
    };
    if (a.verb == "press") {
        drive::pressKey(key());
    } else if (a.verb == "release") {
        drive::releaseKey(key());
    } else if (a.verb == "tap") {
        drive::queueKeyEvent(key(), true);
        drive::queueKeyEvent(key(), false);
    } else if (a.verb == "hold") {
        drive::holdKey(key(), true);
    } else if (a.verb == "let") {
        drive::holdKey(key(), false);
    } else if (a.verb == "links" && a.words.size() == 1) {
        cordsLinked = count(a.words[0]);
        highScore = std::max(highScore, cordsLinked);
    } else if (a.verb == "cord") {
        setEverywhere(offsetFromFigure(a), Cord);
    } else if (a.verb == "clear") {
        setEverywhere(offsetFromFigure(a), Empty);
    } else {
        fail("no such action: " + a.verb);
    }
}

const char* stateName(std::int32_t state) {
    switch (state) {
    case Playing:
        return "Playing";
    case Linked:
        return "Linked";
    case Title:
        return "Title";
    case Quit:
        return "Quit";
    default:
        return "?";
    }
}

std::string dumpLine(int tick) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "tick %d tickCount %d state %s world %d music %d figure %d cordsLinked %d "
                  "highScore %d worlds %016llx %016llx %016llx frame %016llx",
                  tick, tickCount, stateName(gameState), static_cast<int>(currentWorld),
                  static_cast<int>(musicOn), shownFigureCell(), cordsLinked, highScore,
                  static_cast<unsigned long long>(drive::worldHash(0)),
                  static_cast<unsigned long long>(drive::worldHash(1)),
                  static_cast<unsigned long long>(drive::worldHash(2)),
                  static_cast<unsigned long long>(drive::frameHash()));
    return line;
}

std::vector<std::string> play(const Recording& r) {
    drive::startHeadless();
    drive::restartFrom(r.seed);
    std::vector<std::string> dump;
    for (int tick = 0; tick < r.ticks; ++tick) {
        const auto [from, to] = r.actions.equal_range(tick);
        for (auto a = from; a != to; ++a) perform(a->second);
        if (drive::runPass(tickLength) != 1) fail("a pass ran other than one tick");
        if (!drive::frameStayedInside()) fail("a pixel was drawn outside the frame");
        if (gameState == Quit) {
            dump.push_back(dumpLine(tick + 1) + " (the game ended)");
            break;
        }
        if (r.dumpsAfter(tick + 1)) dump.push_back(dumpLine(tick + 1));
    }
    drive::stopHeadless();
    return dump;
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int compare(const std::vector<std::string>& got, const std::string& expectedPath) {
    const std::vector<std::string> expected = readLines(expectedPath);
    int differences = 0;
    for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(nothing)";
        const std::string have = i < got.size() ? got[i] : "(nothing)";
        if (want == have) continue;
        ++differences;
        std::printf("- %s\n+ %s\n", want.c_str(), have.c_str());
    }
    if (differences != 0) {
        std::printf("%d of %zu dump lines differ from %s: a fix (write the new dump there, "
                    "saying why) or a fault\n",
                    differences, expected.size(), expectedPath.c_str());
        return 1;
    }
    std::printf("%zu dump lines as expected\n", got.size());
    return 0;
}

} // namespace
} // namespace zorv

int main(int argc, char** argv) {
    if (argc == 3) return zorv::compare(zorv::play(zorv::readRecording(argv[1])), argv[2]);
    if (argc == 4 && std::strcmp(argv[2], "--write") == 0) {
        const auto dump = zorv::play(zorv::readRecording(argv[1]));
        std::ofstream out(argv[3]);
        for (const std::string& line : dump) out << line << '\n';
        return out ? 0 : 2;
    }
    std::fprintf(stderr, "usage: zorv-replay RECORDING EXPECTED | RECORDING --write OUT\n");
    return 2;
}
