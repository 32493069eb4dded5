// Recorded input for the game's headless driver, as the replays keep it:
// read from a file, and each action performed on the driver before the pass
// it belongs to. Shared by the replays and by the sending check, which plays
// a recording of its own. Not part of the game.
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
// or a key code (the game's, which are SDL 1.2's).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zorv {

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
    // By the tick before whose pass they happen.
    std::multimap<int, Action> actions;
};

// Ends the program with status 2 and the message on stderr.
[[noreturn]] void fail(const std::string& what);

// Every line of a text file; a file it cannot read ends the program.
std::vector<std::string> readLines(const std::string& path);

// The recording in the file; a line it cannot read ends the program.
Recording readRecording(const std::string& path);

// Does what the action says, through the driver (drive::) or on the game's
// values; an action it does not know ends the program.
void perform(const Action& a);

} // namespace zorv
