// Plays a recorded input stream headless from a fixed seed through the game's
// own passes and ticks, one tick a pass, and writes a short dump at set
// ticks: the tick, the state, the score, a hash of each world and of the frame
// drawn in that pass. The dump is compared with the expected one checked in
// beside the recording, so that any change in the game's behaviour shows.
//
//   zorv-replay RECORDING EXPECTED     compare, print the differences
//   zorv-replay RECORDING --write OUT  write the dump (after a deliberate change)
//
// The recording's format is in recording.hpp. A dump line also says which world is shown (with
// the switch latch), whether the music plays and where the figure stands in the shown world (-1
// where it is lost); the replay ends early, with a last line, when Esc on the title screen ends the
// game.

#include "common/common.hpp"
#include "driver.hpp"
#include "game/game.hpp"
#include "recording.hpp"
#include "world/world.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace zorv {
namespace {

// The figure as the move step finds it in the shown world, or -1.
int shownFigureCell() {
    const World& shown = worlds[(currentWorld & 3) % worldCount];
    for (int i = 0; i < cellCount; ++i)
        if (holdsPlayer(shown[i])) return i;
    return -1;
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
