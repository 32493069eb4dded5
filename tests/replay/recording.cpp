/*
 * Turns a recording's text into a seed, a tick count, dump ticks and a tick-keyed set of actions,
 * then carries out one action at a time on the driver or directly on the worlds and score. Reading
 * checks the shape of each line and the numbers in the seed, ticks and dump settings, but an
 * action's verb and operands are checked only when it is performed. Every rejected input ends in
 * fail, so callers get no error value to test.
 */
#include "recording.hpp"

#include "common/common.hpp"
#include "driver.hpp"
#include "world/world.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zorv {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "zorv-replay: %s\n", what.c_str());
    std::exit(2);
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

namespace {

// The three strtoll checks catch different inputs: no digits at all, trailing characters as in
// "12x", and overflow. errno is cleared first because strtoll leaves it alone on success.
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

// Names are tried first, then a single lower-case letter stands for its own character code, and
// anything else must be a number below keyCount. So "5" means code 5, not the character '5'.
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

// The figure as the move step finds it in world 0, or the start cell.
int figureCell() {
    for (int i = 0; i < cellCount; ++i)
        if (holdsPlayer(worlds[0][i])) return i;
    return 47 * worldSide + 47;
}

int offsetFromFigure(const Action& a) {
    if (a.words.size() != 2) fail(a.verb + " takes DX DY");
    // Both offsets fold into one index step: with a side of 64, DX -1 and DY 2 give 127. The
    // figure is looked up at each call, so the offset follows it as it moves.
    return neighbour(figureCell(), number(a.words[0]) + worldSide * number(a.words[1]));
}

void setEverywhere(int cell, Cell value) {
    for (World& w : worlds) w[cell] = value;
}

} // namespace

Recording readRecording(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    Recording r;
    std::string line;
    while (std::getline(in, line)) {
        // Without a '#', find gives npos and substr keeps the whole line.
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
            // This branch must precede the plain dump one, which would reject "every" as a number.
            r.dumpEvery = count(rest[1]);
            if (r.dumpEvery < 1) fail("dump every takes a count of ticks");
        } else if (verb == "dump") {
            for (const std::string& w : rest) r.dumps.insert(count(w));
        } else if (verb == "at" && rest.size() >= 2) {
            // Equal keys in a multimap keep insertion order, so actions for one tick stay in file
            // order.
            r.actions.emplace(count(rest[0]), Action{rest[1], std::vector<std::string>(
                                                                  rest.begin() + 2, rest.end())});
        } else {
            fail("cannot read the line: " + line);
        }
    }
    return r;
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
        // The high score only rises here; a smaller N leaves it unchanged.
        highScore = std::max(highScore, cordsLinked);
    } else if (a.verb == "cord") {
        setEverywhere(offsetFromFigure(a), Cord);
    } else if (a.verb == "clear") {
        setEverywhere(offsetFromFigure(a), Empty);
    } else {
        fail("no such action: " + a.verb);
    }
}

} // namespace zorv
