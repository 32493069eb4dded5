// Scripted play: the game's own start-up and loop run in this program, the
// world set up by the script so that a link and falling rocks come when it
// asks, and every start of an effect noted as the game stores it. The Linux
// sound test runs it in its own process; under Wine a Windows program of
// its own (scripted_play_main.cpp) runs it and hands the notes over.
#include "common/common.hpp"
#include "driver.hpp"
#include "e2e.hpp"
#include "shell/shell.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

#include <SDL.h>
#include <optional>

namespace zorv::e2e {

std::vector<Start> starts;
std::vector<std::vector<std::int16_t>> tables;

namespace {

Effect effectOf(const std::atomic<std::int32_t>& envelope) {
    if (&envelope == &chimeEnvelope) return Effect::Chime;
    if (&envelope == &rumbleEnvelope) return Effect::Rumble;
    return Effect::Explosion;
}

// Called on the game thread right after each store of an envelope.
void noteStart(const std::atomic<std::int32_t>& envelope, std::int32_t value, bool ifSilent) {
    starts.push_back({Clock::now(), ticksRun, effectOf(envelope), value, ifSilent});
}

void noteNewTable() {
    std::vector<std::int16_t> table(noiseTableSize);
    for (int i = 0; i < noiseTableSize; ++i) table[static_cast<std::size_t>(i)] = noiseTable[i];
    tables.push_back(std::move(table));
    starts.push_back({Clock::now(), ticksRun, Effect::NewTable,
                      static_cast<std::int32_t>(tables.size() - 1), false});
}

// The figure as found in world 0, or the start cell.
int figureCell() {
    for (int i = 0; i < cellCount; ++i)
        if (holdsPlayer(worlds[0][i])) return i;
    return 47 * worldSide + 47;
}

// How far around the figure the script clears the ground, in cells.
constexpr int clearing = 5;

void setEverywhere(int dx, int dy, Cell value) {
    const int cell = neighbour(figureCell(), dx + worldSide * dy);
    for (World& w : worlds) w[cell] = value;
}

// Passes of the game's loop on the real clock until done() or the time is
// up, as its own loop runs them.
// A new game copies its noise table over the one the audio thread reads,
// entry by entry: a piece made meanwhile, with a bang or a rumble sounding,
// mixes the two tables, as no start taken at a piece's boundary explains.
// Where a pass may start a new game, the audio thread is held off until the
// pass is over. Meanwhile this thread runs at the audio thread's priority, as
// the audio thread waits on it: a held pass takes under 2 ms, but beside a
// busy process a core a thread at an ordinary priority waited up to 14 ms
// for its core, and the audio thread would wait as long.
enum class Audio { Runs, HeldOffDuringPasses };

class AudioHeldOff {
  public:
    AudioHeldOff() : before(raiseToAudioPriority()) { SDL_LockAudio(); }
    ~AudioHeldOff() {
        SDL_UnlockAudio();
        restorePriority(before);
    }
    AudioHeldOff(const AudioHeldOff&) = delete;
    AudioHeldOff& operator=(const AudioHeldOff&) = delete;

  private:
    int before;
};

std::function<void()> afterEachPass;

bool playUntil(const std::function<bool()>& done, Millis timeout, Audio audio = Audio::Runs) {
    const auto deadline = Clock::now() + timeout;
    auto last = Clock::now();
    while (Clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
        const auto now = Clock::now();
        const auto ms = std::chrono::duration_cast<Millis>(now - last);
        last += ms;
        {
            std::optional<AudioHeldOff> heldOff;
            if (audio == Audio::HeldOffDuringPasses) heldOff.emplace();
            drive::runPass(static_cast<std::uint32_t>(ms.count()));
        }
        afterEachPass();
    }
    return done();
}

void playFor(Millis time) {
    playUntil([] { return false; }, time);
}

bool rumbledSince(std::size_t from) {
    for (std::size_t i = from; i < starts.size(); ++i)
        if (starts[i].effect == Effect::Rumble) return true;
    return false;
}

std::string playTheGame(long seconds, long effects, std::vector<Scripted>& scripted) {
    // Some time on the title first, to place the recording on the clock.
    playFor(1000ms);
    drive::pressKey('a');
    if (!playUntil([] { return gameState == Playing; }, 2000ms, Audio::HeldOffDuringPasses))
        return "a key on the title started no game";
    drive::releaseKey('a');

    const Millis spacing(1000 * seconds / effects);
    // Open ground around the figure in every world, so that no creature or
    // rock of this game's own, which differs from run to run, comes into
    // the script's way.
    for (int dy = -clearing; dy <= clearing; ++dy)
        for (int dx = -clearing; dx <= clearing; ++dx)
            if (dx != 0 || dy != 0) setEverywhere(dx, dy, Empty);
    for (const World& w : worlds)
        if (!holdsPlayer(w[figureCell()])) return "the figure is gone from a world already";
    // A cord beside the figure in every world and room to push it: the push
    // links the three.
    setEverywhere(2, 0, Empty);
    setEverywhere(1, 0, Cord);
    const std::size_t beforeLink = starts.size();
    drive::pressKey(keyRight);
    const bool linked = playUntil([] { return cordsLinked > 0; }, 3000ms);
    drive::releaseKey(keyRight);
    if (!linked) return "the push made no link";
    for (std::size_t i = beforeLink; i < starts.size(); ++i)
        if (starts[i].effect == Effect::Chime) scripted.push_back({"a link's chime", i});
    playFor(spacing);
    // A resting rock with open ground below it, up and to the left of the
    // figure in every world: it starts to fall at the next step.
    for (long round = 1; round < effects; ++round) {
        setEverywhere(-3, -3, Empty);
        setEverywhere(-3, -4, Rock);
        const std::size_t beforeRock = starts.size();
        if (!playUntil([&] { return rumbledSince(beforeRock); }, 2000ms))
            return "the rock made no rumble";
        for (std::size_t i = beforeRock; i < starts.size(); ++i)
            if (starts[i].effect == Effect::Rumble) {
                scripted.push_back({"a falling rock's rumble", i});
                break;
            }
        playFor(spacing);
    }
    return {};
}

} // namespace

std::string playScript(long seconds, long effects, std::vector<Scripted>& scripted,
                       const std::function<void()>& afterPass) {
    afterEachPass = afterPass;
    starts.reserve(100000);
    soundRelay.effectStarted = noteStart;
    soundRelay.noiseTableRebuilt = noteNewTable;
    // As at the game's own start, after the references other cases made here.
    sampleClock = 0;
    if (startGame() != 0) return "the game did not start";
    {
        const AudioHeldOff heldOff;
        drive::restartFrom(5150);
    }
    const std::string problem = playTheGame(seconds, effects, scripted);
    drive::stopHeadless();
    soundRelay = {nullptr, nullptr};
    return problem;
}

} // namespace zorv::e2e
