// The desktop game's sound where a player hears it: a real sound server,
// started and stopped here, takes the game's sound, and the recording of its
// sink must be the synthesiser's from the first sample to the last, alone or
// beside a build on every core; effects started in play are heard within
// the player's notice; and the game plays on when the server dies.
// ZORV_SOUND_PLAY_SECONDS, ZORV_SOUND_EFFECTS and ZORV_SOUND_BUSY make the
// scripted play longer, richer or loaded, and ZORV_SOUND_REPORT lists every
// effect's time to the sink, for the measurement in bench/measure-sound.sh.
#include "common/common.hpp"
#include "e2e.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unistd.h>

namespace zorv::e2e {

namespace {

constexpr std::size_t samplesPerSecond = 44100;
constexpr std::size_t titleSeconds = 20;
constexpr Millis patience = 15000ms;
constexpr Millis exitPatience = 10000ms;
// From an effect's store in the game to its first sample at the sink.
constexpr Millis latencyBudget = 60ms;
// The same under Wine, where the sound goes through SDL's DirectSound ring,
// Wine's mixer and Wine's own stream at the server: 100 to 110 ms there,
// none of it the game's; a further buffer would still show.
constexpr Millis wineLatencyBudget = 150ms;
// A game that spins on a dead server would take a core; a game at play takes
// a few hundredths of one.
constexpr double mostCoreWithoutServer = 0.5;

Millis scaled(Millis m) { return m * slowness; }

int cores() { return std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN))); }

long numberFromEnvironment(const char* name, long otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atol(value) : otherwise;
}

// User and system time of a process so far, in seconds.
double cpuSeconds(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos) return 0;
    unsigned long user = 0, system = 0;
    std::sscanf(stat.c_str() + end + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                &user, &system);
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string makeFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/zorv-e2e-sound-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string{};
}

// The game in a real window, playing into a sound server of the test's own.
class AtTheSoundServer : public ::testing::Test {
  protected:
    static inline XSession session;
    static inline std::string sessionLogs;

    static void SetUpTestSuite() {
        sessionLogs = makeFolder();
        session = startXSession(sessionLogs);
    }

    static void TearDownTestSuite() {
        stopXSession(session);
        std::filesystem::remove_all(sessionLogs);
    }

    void SetUp() override {
        ASSERT_FALSE(session.display.empty()) << session.problem;
        folder = makeFolder();
        ASSERT_FALSE(folder.empty());
        server = startSoundServer();
        ASSERT_FALSE(server.home.empty() || server.pid <= 0) << server.problem;
        recorder = listen(server);
        ASSERT_NE(recorder, nullptr) << "the sink's monitor could not be recorded";
        watch = watchForStalls();
    }

    void TearDown() override {
        stopBusyProcesses(busy);
        stopProcess(game);
        if (recorder) stopListening(*recorder);
        stopSoundServer(server);
        if (!HasFailure())
            std::filesystem::remove_all(folder);
        else
            std::printf("the game's output is kept in %s\n", folder.c_str());
    }

    void startGame() {
        Environment env = clientOf(server,
                                   {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                    "SDL_DISKAUDIOFILE", "PHLOXEN_ZORV_REPORT"},
                                   {"DISPLAY=" + session.display});
        for (const std::string& entry : gameEnvironment()) env.push_back(entry);
        game = startProcess(gameCommand(), env, {folder + "/game.out", folder + "/game.err"});
    }

    bool findWindow() {
        if (!window) window = windowOf(session.display, game);
        return window.has_value();
    }

    bool waitForWindow(const std::function<bool(const Picture&)>& check) {
        return waitUntil(
            [&] { return findWindow() && check(shootWindow(session.display, *window)); },
            scaled(patience));
    }

    bool press(const std::string& key) {
        return findWindow() && focusWindow(session.display, *window) &&
               pressKey(session.display, key);
    }

    // Seconds of sound heard since the first sound.
    double secondsHeard() {
        const std::vector<std::int16_t> heard = heardSoFar(*recorder);
        return static_cast<double>(heard.size() - firstSound(heard)) / samplesPerSecond;
    }

    void expectExitStatusZero() {
        const std::optional<int> status = waitForExit(game, scaled(exitPatience));
        ASSERT_TRUE(status.has_value()) << "the game still runs after Esc on the title screen";
        EXPECT_EQ(*status, 0) << readFile(folder + "/game.err");
        game = -1;
    }

    // The title's music, heard for the whole stretch, against the
    // synthesiser's from the first sample on.
    void expectTitleMusicExact() {
        startGame();
        const double wanted = static_cast<double>(titleSeconds);
        ASSERT_TRUE(waitUntil([&] { return secondsHeard() >= wanted + 0.1; },
                              scaled(patience) + Millis(1000 * titleSeconds)))
            << "only " << secondsHeard() << " s of sound at the sink";
        ASSERT_TRUE(press("Escape"));
        expectExitStatusZero();
        stopListening(*recorder);
        const std::size_t count = titleSeconds * samplesPerSecond;
        const Hearing hearing = hear(heardSoFar(*recorder),
                                     synthesisedMusic(0, count + samplesPerSecond, 0, true), count);
        EXPECT_EQ(hearing.wrong, "");
        if (hearing.wrong.empty()) {
            const std::string machine = stallBehind(hearing.gaps, *recorder, stopWatching(*watch));
            if (!machine.empty()) GTEST_SKIP() << machine;
        }
        EXPECT_TRUE(hearing.gaps.empty()) << describeGaps(hearing);
        if (hearing.wrong.empty() && hearing.gaps.empty())
            std::printf("the title's music from sample clock %zu, %zu s exact\n", hearing.clock,
                        titleSeconds);
    }

    SoundServer server;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<StallWatch> watch;
    std::vector<pid_t> busy;
    pid_t game = -1;
    std::optional<unsigned long> window;
    std::string folder;
};

TEST_F(AtTheSoundServer, TheTitleMusicIsExactFromItsFirstSample) { expectTitleMusicExact(); }

TEST_F(AtTheSoundServer, TheTitleMusicIsExactBesideABusyProcessOnEveryCore) {
    busy = startBusyProcesses(cores());
    expectTitleMusicExact();
}

// The server dies in play: SDL's audio thread loses its device and goes on
// without one, the game silent, its picture and keys as before.
TEST_F(AtTheSoundServer, AServerKilledInPlayLeavesTheGamePlayingSilentAndQuittingWithStatusZero) {
    startGame();
    ASSERT_TRUE(waitForWindow(showsTitle)) << "no title screen";
    ASSERT_TRUE(press("a"));
    ASSERT_TRUE(waitForWindow(showsHud)) << "no HUD after a key on the title";
    ASSERT_TRUE(waitUntil([&] { return secondsHeard() >= 0.5; }, scaled(patience)))
        << "no sound at the sink";

    killSoundServer(server);
    stopListening(*recorder);
    const double before = cpuSeconds(game);
    std::this_thread::sleep_for(2s);
    const double share = (cpuSeconds(game) - before) / 2.0;
    std::printf("the game took %.1f%% of a core in the 2 s after the server died\n", 100 * share);
    EXPECT_LT(share, mostCoreWithoutServer) << "the game spins without its sound server";

    const Picture greenName = worldNameLayer("GREEN@WORLD");
    ASSERT_TRUE(findWindow() && focusWindow(session.display, *window) &&
                holdKey(session.display, "Tab"));
    EXPECT_TRUE(waitForWindow([&](const Picture& p) { return showsStaticWith(p, greenName); }))
        << "no static with GREEN WORLD after the server died";
    releaseKey(session.display, "Tab");
    EXPECT_TRUE(waitForWindow(showsHud)) << "no HUD after the switch";
    ASSERT_TRUE(press("Escape"));
    ASSERT_TRUE(waitForWindow(showsTitle)) << "Esc in play: no title";
    ASSERT_TRUE(press("Escape"));
    expectExitStatusZero();
}

// ---- what the game made in scripted play, against the recording ----

// Where the starts [from, to) were taken: at the piece boundary of a clock,
// apart from those a piece's count-down overwrote unheard.
struct Taking {
    std::size_t from, to, clock;
    std::vector<std::size_t> unheard;
    std::shared_ptr<const Taking> earlier;
};

// The envelopes and the starts taken so far, at a piece boundary.
struct Way {
    std::size_t taken = 0;
    std::array<std::int32_t, 4> envelopes{}; // and the table in use
    std::array<std::int32_t, 3> before{};    // the envelopes as the last piece began
    std::shared_ptr<const Taking> history;   // the latest taking first
};

constexpr std::size_t noStart = static_cast<std::size_t>(-1);

// The piece clock at which each start took, or noStart.
std::vector<std::size_t> heardAt(const Way& way) {
    std::vector<std::size_t> at(starts.size(), noStart);
    for (const Taking* t = way.history.get(); t != nullptr; t = t->earlier.get()) {
        for (std::size_t i = t->from; i < t->to; ++i) at[i] = t->clock;
        for (const std::size_t i : t->unheard) at[i] = noStart;
    }
    return at;
}

// Where the run of starts from starts[from] ends: one tick's stores of one
// value into one envelope. Whichever of them a piece boundary falls after,
// the piece begins alike; what differs is whether some of the run is left
// for the next piece, to start the effect again after this piece's
// count-down. So a boundary falls before the run, after its first start or
// after the whole run. A pass stores a run of a hundred rumbles over tens of
// microseconds, and a piece is computed in a few.
std::size_t endOfRun(std::size_t from) {
    const Start& s = starts[from];
    std::size_t end = from + 1;
    while (end < starts.size() && starts[end].tick == s.tick && starts[end].effect == s.effect &&
           starts[end].value == s.value && starts[end].ifSilent == s.ifSilent)
        ++end;
    return end;
}

// One start stored into the envelopes as it met them: a store always takes,
// a start-if-silent where the envelope it meets is silent.
void store(std::array<std::int32_t, 4>& envelopes, std::array<std::int32_t, 3>& met,
           const Start& s) {
    if (s.effect == Effect::NewTable) {
        envelopes[3] = s.value;
        return;
    }
    const auto e = static_cast<std::size_t>(s.effect);
    if (s.ifSilent && met[e] != 0) return;
    met[e] = s.value;
    envelopes[e] = s.value;
}

// The game's stores against the audio thread's pieces. Each piece reads the
// envelopes as it begins and writes its count-down back as it ends, where
// the envelope still holds what it began with. So the starts before
// `during` were stored while the last piece was computed: they met what it
// began with, and one of that very value was overwritten by its count-down
// and never heard. The ones after it, up to `to`, met what the piece left.
// The audio thread may meet the game anywhere in a tick, and a late one
// finds several ticks' starts waiting: calls taken(next) for each way of
// taking the next starts, up to `made` of them, at the piece boundary of
// a clock.
template <typename Taken>
void forEachNextWay(const Way& way, std::size_t made, std::size_t clock, const Taken& taken) {
    std::size_t endOfTick = way.taken;
    while (endOfTick < made && starts[endOfTick].tick == starts[way.taken].tick) ++endOfTick;
    for (std::size_t during = way.taken;;) {
        Way next = way;
        std::vector<std::size_t> unheard;
        std::array<std::int32_t, 3> met = way.before;
        for (std::size_t e = 0; e < met.size(); ++e) next.envelopes[e] = way.before[e];
        for (std::size_t i = way.taken; i < during; ++i) store(next.envelopes, met, starts[i]);
        for (std::size_t e = 0; e < met.size(); ++e) {
            const bool countedDown = way.envelopes[e] != way.before[e];
            if (!countedDown || next.envelopes[e] != way.before[e]) continue;
            next.envelopes[e] = way.envelopes[e];
            for (std::size_t i = way.taken; i < during; ++i)
                if (static_cast<std::size_t>(starts[i].effect) == e) unheard.push_back(i);
        }
        met = {next.envelopes[0], next.envelopes[1], next.envelopes[2]};
        const auto takeUpTo = [&](std::size_t to) {
            next.taken = to;
            next.history = to == way.taken ? way.history
                                           : std::make_shared<const Taking>(Taking{
                                                 way.taken, to, clock, unheard, way.history});
            taken(next);
        };
        for (std::size_t to = during;;) {
            takeUpTo(to);
            if (to >= made) break;
            const std::size_t end = std::min(endOfRun(to), made);
            for (std::size_t i = to; i < end; ++i) store(next.envelopes, met, starts[i]);
            if (to + 1 < end) takeUpTo(to + 1);
            to = end;
        }
        if (during >= endOfTick) break;
        during = std::min(endOfRun(during), endOfTick);
    }
}

std::vector<std::int16_t> pieceFrom(Way& way, std::size_t clock) {
    static std::int32_t tableInUse = -1;
    if (way.envelopes[3] != tableInUse && !tables.empty()) {
        tableInUse = way.envelopes[3];
        const std::vector<std::int16_t>& table = tables[static_cast<std::size_t>(tableInUse)];
        for (int i = 0; i < noiseTableSize; ++i) noiseTable[i] = table[static_cast<std::size_t>(i)];
    }
    way.before = {way.envelopes[0], way.envelopes[1], way.envelopes[2]};
    sampleClock = static_cast<std::int32_t>(clock);
    currentWorld = 0;
    musicOn = 1;
    explosionEnvelope = way.envelopes[0];
    rumbleEnvelope = way.envelopes[1];
    chimeEnvelope = way.envelopes[2];
    std::vector<std::int16_t> piece(synthesisSamples);
    synthesise(nullptr, reinterpret_cast<std::uint8_t*>(piece.data()), 2 * synthesisSamples);
    std::transform(piece.begin(), piece.end(), piece.begin(), asTheSinkTakesIt);
    way.envelopes = {explosionEnvelope, rumbleEnvelope, chimeEnvelope, way.envelopes[3]};
    return piece;
}

struct Explained {
    std::string wrong;
    std::vector<std::size_t> heardAt; // the sample heard at which each start took
    std::vector<Gap> gaps;            // where the server ran dry first, if it did
};

// A piece is made before the sink takes it, and at most the device's buffer
// and the server's queue before: a start stored this much before a piece
// reached the sink is in it. The sink's timeline as the recording gives it
// may be late by the quickest delivery of a block.
constexpr Millis longestQueue = 250ms;
constexpr Millis timelineSlack = 5ms;

// The recording against the synthesiser fed the starts the game made, each
// at some piece boundary: one unbroken stretch, sample for sample.
Explained explainRecording(const std::vector<std::int16_t>& heard, Recorder& recorder) {
    const std::size_t first = firstSound(heard);
    const std::optional<std::size_t> clock =
        clockOfFirstSound(heard, synthesisedMusic(0, 2 * samplesPerSecond, 0, true));
    if (!clock) return {"the first sound heard is none of the title music's first second", {}, {}};
    const auto piece = static_cast<std::size_t>(synthesisSamples);
    // The silence after the last sound is the sink's, once the game has
    // closed its device.
    std::size_t end = heard.size();
    while (end > first && heard[end - 1] == 0) --end;
    const Clock::time_point firstAtSink = sinkTimeOf(recorder, first);
    const auto reachedSink = [&](std::size_t at) {
        const double ms = (static_cast<double>(at) - static_cast<double>(*clock)) * 1000.0 /
                          static_cast<double>(samplesPerSecond);
        return firstAtSink + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double, std::milli>(ms));
    };
    std::size_t made = 0; // the starts stored before the piece reached the sink
    std::size_t due = 0;  // the starts it must have taken
    std::vector<Way> ways{Way{}};
    constexpr std::size_t widest = 32;
    for (std::size_t at = 0;; at += piece) {
        const bool checked = at >= *clock;
        const std::size_t from = first + at - *clock;
        if (checked && from >= end) break;
        const Clock::time_point atSink = reachedSink(at);
        while (made < starts.size() && starts[made].when <= atSink + timelineSlack) ++made;
        while (due < made && starts[due].when < atSink - longestQueue) ++due;
        const std::size_t count = checked ? std::min(piece, end - from) : 0;
        // Each way that explains the piece, with the rank of the way it grew from.
        std::map<std::pair<std::size_t, std::array<std::int32_t, 4>>, std::pair<std::size_t, Way>>
            next;
        std::size_t longestAgreement = 0; // of any way with the piece heard
        std::set<std::pair<std::size_t, std::array<std::int32_t, 4>>> tried;
        for (std::size_t rank = 0; rank < ways.size(); ++rank) {
            forEachNextWay(ways[rank], made, at, [&](Way candidate) {
                const auto key = std::make_pair(candidate.taken, candidate.envelopes);
                if (candidate.taken < due || !tried.insert(key).second) return;
                const std::vector<std::int16_t> made = pieceFrom(candidate, at);
                const auto agreed = static_cast<std::size_t>(
                    std::mismatch(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(count),
                                  heard.begin() + static_cast<std::ptrdiff_t>(from))
                        .first -
                    made.begin());
                longestAgreement = std::max(longestAgreement, agreed);
                if (agreed == count) next.emplace(key, std::make_pair(rank, candidate));
            });
        }
        if (next.empty()) {
            // The server runs dry wherever its queue ends, not where a piece
            // does: silence after sound that some way explains is a gap.
            Hearing words;
            const std::size_t dry = from + longestAgreement;
            std::size_t silence = 0;
            while (dry + silence < heard.size() && heard[dry + silence] == 0) ++silence;
            if (silence > 0) words.gaps.push_back({dry - first, silence});
            return {silence > 0 ? describeGaps(words)
                                : "the sound heard at clock " + std::to_string(at) +
                                      " is no piece the synthesiser makes from the starts the "
                                      "game made (" +
                                      std::to_string(ways.front().taken) + " of " +
                                      std::to_string(starts.size()) + " taken)",
                    {},
                    words.gaps};
        }
        // The audio thread takes every start stored before its piece: of the
        // ways that explain the piece, the ones that took the most first, and
        // of those, the ones grown from a way that ranked higher. A start
        // that a piece may as well have taken as a later one then counts as
        // heard in the first, where the audio thread took it; ranked by what
        // they took alone, ways that took it later came first as often.
        std::vector<std::pair<std::size_t, Way>> ranked;
        for (auto& [key, way] : next) ranked.push_back(way);
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            return a.second.taken != b.second.taken ? a.second.taken > b.second.taken
                                                    : a.first < b.first;
        });
        ways.clear();
        for (std::size_t i = 0; i < std::min(ranked.size(), widest); ++i)
            ways.push_back(ranked[i].second);
    }
    Explained explained{{}, heardAt(ways.front()), {}};
    for (std::size_t& at : explained.heardAt)
        if (at != noStart) at = at - *clock + first;
    return explained;
}

// The script in this process, through SDL's PulseAudio driver.
std::string playScriptHere(const SoundServer& server, long seconds, long effects,
                           std::vector<Scripted>& scripted) {
    for (const std::string& entry : server.clientEnvironment) {
        const std::size_t is = entry.find('=');
        setenv(entry.substr(0, is).c_str(), entry.substr(is + 1).c_str(), 1);
    }
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    return playScript(seconds, effects, scripted, [] {});
}

// The script in the Windows build's program beside the game, under Wine,
// through SDL's DirectSound and Wine's PulseAudio driver. Its clock is
// not ours: each reading of it reaches us a little later than it was
// taken, so the earliest arrival after a reading places its clock on ours.
std::string playScriptUnderWine(const SoundServer& server, long seconds, long effects,
                                std::vector<Scripted>& scripted) {
    const std::string program =
        std::filesystem::path(gamePath).parent_path().string() + "/zorv-scripted-play.exe";
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return "no pipe";
    Environment env = clientOf(server, {"SDL_VIDEODRIVER"}, {"SDL_VIDEODRIVER=dummy"});
    for (const std::string& entry : gameEnvironment()) env.push_back(entry);
    const pid_t player =
        startProcess({"wine", program, std::to_string(seconds), std::to_string(effects)}, env,
                     {"/proc/self/fd/" + std::to_string(ends[1]), server.home + "/player.err"});
    close(ends[1]);
    FILE* said = fdopen(ends[0], "r");
    std::optional<long long> offset; // our clock less the program's, in ns
    std::vector<std::string> lines;
    char* line = nullptr;
    std::size_t room = 0;
    while (getline(&line, &room, said) >= 0) {
        const long long now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                .count();
        long long clock = 0;
        // Windows ends its lines in CR LF.
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (std::sscanf(text.c_str(), "clock %lld", &clock) == 1)
            offset = std::min(offset.value_or(now - clock), now - clock);
        else
            lines.push_back(text);
    }
    std::free(line);
    std::fclose(said);
    const std::optional<int> status = waitForExit(player, 10000ms);
    if (!status) stopProcess(player);
    if (status != 0 || lines.empty() || lines.back() != "end")
        return "the scripted play under Wine ended with status " +
               std::to_string(status.value_or(-1)) + ": " +
               (lines.empty() ? std::string{} : lines.back()) +
               readFile(server.home + "/player.err");
    if (!offset) return "the scripted play told no clock";
    for (const std::string& l : lines) {
        long long when = 0;
        unsigned long tick = 0;
        int effect = 0, ifSilent = 0;
        long value = 0;
        unsigned long long start = 0;
        int at = 0;
        if (std::sscanf(l.c_str(), "start %lld %lu %d %ld %d", &when, &tick, &effect, &value,
                        &ifSilent) == 5) {
            starts.push_back({Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::nanoseconds(when + *offset))),
                              static_cast<std::uint32_t>(tick), static_cast<Effect>(effect),
                              static_cast<std::int32_t>(value), ifSilent != 0});
        } else if (l.rfind("table", 0) == 0) {
            std::vector<std::int16_t> table;
            const char* p = l.c_str() + 5;
            int v = 0;
            while (std::sscanf(p, " %d%n", &v, &at) == 1) {
                table.push_back(static_cast<std::int16_t>(v));
                p += at;
            }
            tables.push_back(std::move(table));
        } else if (std::sscanf(l.c_str(), "scripted %llu %n", &start, &at) == 1) {
            scripted.push_back({l.find("chime") != std::string::npos ? "a link's chime"
                                                                     : "a falling rock's rumble",
                                static_cast<std::size_t>(start)});
        }
    }
    return {};
}

TEST(ScriptedPlay, ALinksChimeAndAFallingRocksRumbleAreExactAtTheSinkAndPrompt) {
    const auto seconds = numberFromEnvironment("ZORV_SOUND_PLAY_SECONDS", 6);
    const auto effects = std::max(2L, numberFromEnvironment("ZORV_SOUND_EFFECTS", 2));
    std::vector<pid_t> busy;
    if (numberFromEnvironment("ZORV_SOUND_BUSY", 0) != 0) busy = startBusyProcesses(cores());

    SoundServer server = startSoundServer();
    ASSERT_GT(server.pid, 0) << server.problem;
    std::unique_ptr<Recorder> recorder = listen(server);
    ASSERT_NE(recorder, nullptr);
    const std::unique_ptr<StallWatch> watch = watchForStalls();
    std::vector<Scripted> scripted;
    const std::string problem = underWine()
                                    ? playScriptUnderWine(server, seconds, effects, scripted)
                                    : playScriptHere(server, seconds, effects, scripted);
    ASSERT_EQ(problem, "");
    stopListening(*recorder);
    stopSoundServer(server);
    stopBusyProcesses(busy);

    const std::vector<std::int16_t> heard = heardSoFar(*recorder);
    const Explained explained = explainRecording(heard, *recorder);
    const std::string machine = stallBehind(explained.gaps, *recorder, stopWatching(*watch));
    if (!machine.empty()) GTEST_SKIP() << machine;
    ASSERT_EQ(explained.wrong, "");
    std::vector<Millis> took;
    for (const Scripted& s : scripted) {
        const std::size_t at = explained.heardAt[s.start];
        ASSERT_NE(at, noStart) << s.what << " was never heard";
        took.push_back(
            std::chrono::duration_cast<Millis>(sinkTimeOf(*recorder, at) - starts[s.start].when));
        EXPECT_LE(took.back(), underWine() ? wineLatencyBudget : latencyBudget)
            << s.what << " reached the sink " << took.back().count()
            << " ms after the game started it";
    }
    std::sort(took.begin(), took.end());
    std::printf("%zu s heard exact with %zu starts, no underrun; %zu scripted effects at the sink "
                "after their store: median %lld ms, slowest %lld ms\n",
                (heard.size() - firstSound(heard)) / samplesPerSecond, starts.size(),
                scripted.size(), static_cast<long long>(took[took.size() / 2].count()),
                static_cast<long long>(took.back().count()));
    if (numberFromEnvironment("ZORV_SOUND_REPORT", 0) != 0) {
        std::printf("each, in ms:");
        for (const Millis& t : took) std::printf(" %lld", static_cast<long long>(t.count()));
        std::printf("\n");
    }
}

} // namespace

} // namespace zorv::e2e
