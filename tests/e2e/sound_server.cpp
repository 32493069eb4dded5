#include "e2e.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <unistd.h>

namespace zorv::e2e {

namespace {
// Used both to create the sink and to name its monitor for parec, so the two cannot drift apart.
constexpr const char* sinkName = "zorv";
constexpr Millis serverPatience = 10000ms;
constexpr double samplesPerMs = 44.1;
// Long enough that no other stretch of the music matches it by chance.
constexpr std::size_t matchStretch = 1024;
// clockOfFirstSound tries only clocks within this first second, which bounds its search.
constexpr std::size_t searchSecond = 44100;

std::string sinkArguments() {
    // Without norewinds the server, after an underrun, renders again a
    // stretch that its monitor has already sent: the recording would then
    // show the music skipped forward rather than the gap the player heard.
    return std::string("module-null-sink sink_name=") + sinkName +
           " rate=44100 channels=1 format=s16le norewinds=1";
}

// Runs on the recorder's own thread until the pipe ends, or until stopping is set and nothing more
// arrives.
void readRecording(Recorder& recorder) {
    std::vector<char> buffer(8192);
    std::size_t odd = 0; // a byte of a sample split across two reads
    for (;;) {
        pollfd p{recorder.fd, POLLIN, 0};
        // The limit of 200 ms lets the thread notice stopping even when no data comes.
        const int ready = poll(&p, 1, 200);
        if (ready < 0 && errno == EINTR) continue;
        // Leaves only when the pipe is idle as well, so what was sent before the stop is still
        // recorded.
        if (recorder.stopping && ready == 0) return;
        if (ready <= 0) continue;
        const ssize_t n = read(recorder.fd, buffer.data() + odd, buffer.size() - odd);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        // Taken before the lock, so that waiting for a thread that is copying the samples does not
        // make the block look late.
        const auto arrived = Clock::now();
        const std::size_t bytes = odd + static_cast<std::size_t>(n);
        const std::size_t whole = bytes / 2;
        const std::lock_guard<std::mutex> lock(recorder.guard);
        const std::size_t before = recorder.samples.size();
        recorder.samples.resize(before + whole);
        std::memcpy(recorder.samples.data() + before, buffer.data(), whole * 2);
        // Pairs the number of samples held after this block with its arrival; sinkTimeOf reckons
        // back from that.
        recorder.arrivals.push_back({before + whole, arrived});
        // With 1 byte carried over and 4 read, 5 bytes make 2 samples, and the fifth moves to the
        // front, where the next read continues behind it.
        odd = bytes % 2;
        if (odd != 0) buffer[0] = buffer[bytes - 1];
    }
}

std::string seconds(std::size_t samples) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(samples) / 44100.0);
    return text;
}

std::string milliseconds(std::size_t samples) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(samples) / samplesPerMs);
    return text;
}

// Compares after the sink's rounding. A stretch that runs past the end of either side does not
// match.
bool sameStretch(const std::vector<std::int16_t>& heard, std::size_t at,
                 const std::vector<std::int16_t>& made, std::size_t from, std::size_t count) {
    if (at + count > heard.size() || from + count > made.size()) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (heard[at + i] != asTheSinkTakesIt(made[from + i])) return false;
    return true;
}
} // namespace

std::int16_t asTheSinkTakesIt(std::int16_t sample) {
    // Wine's mixer widens it to floating point by the same step that the
    // server brings it back with: every sample arrives as it was made.
    if (underWine()) return sample;
    return static_cast<std::int16_t>(std::lrintf(static_cast<float>(sample) / 32768.0f * 32767.0f));
}

SoundServer startSoundServer() {
    SoundServer server;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/zorv-sound-XXXXXX";
    // mkdtemp writes the folder's real name over the Xs, so pattern holds the path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        server.problem = "no folder for the sound server";
        return server;
    }
    server.home = pattern;
    // Pointing HOME and XDG_RUNTIME_DIR into the new folder keeps server and clients away from the
    // user's own sound server and its settings.
    server.clientEnvironment = {"HOME=" + server.home, "XDG_RUNTIME_DIR=" + server.home,
                                "PULSE_SERVER=unix:" + server.home + "/pulse/native"};
    // Without daemonizing, the process started here is the server itself, so its pid can be waited
    // for and killed. The idle time of -1 keeps it up while no client is connected.
    server.pid = startProcess(
        {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--log-target=stderr",
         "--log-level=error", "--load=" + sinkArguments(), "--load=module-native-protocol-unix"},
        environmentWith({"HOME", "XDG_RUNTIME_DIR", "PULSE_SERVER"}, server.clientEnvironment),
        {"", server.home + "/server.err"});
    // Also ends when the server exits early, so a failed start does not use up the whole wait.
    const bool up = waitUntil(
        [&] {
            return std::filesystem::exists(server.home + "/pulse/pid") ||
                   waitForExit(server.pid, 0ms).has_value();
        },
        serverPatience);
    // The wait succeeds for an early exit too, so the pid file is looked for once more.
    if (!up || !std::filesystem::exists(server.home + "/pulse/pid")) {
        server.problem = "the sound server did not start: " + readFile(server.home + "/server.err");
        stopProcess(server.pid);
        // The folder is left in place; stopSoundServer removes it even when no server runs.
        server.pid = -1;
    }
    return server;
}

// Kills without warning, so the server cannot take leave of its clients, and then reaps it. The
// folder stays until stopSoundServer, which skips the process because the pid is now -1.
void killSoundServer(SoundServer& server) {
    if (server.pid <= 0) return;
    kill(server.pid, SIGKILL);
    waitForExit(server.pid, serverPatience);
    server.pid = -1;
}

void stopSoundServer(SoundServer& server) {
    stopProcess(server.pid);
    server.pid = -1;
    // Only after the server has stopped, since it keeps its socket and log in here.
    if (!server.home.empty()) std::filesystem::remove_all(server.home);
    server.home.clear();
}

Environment clientOf(const SoundServer& server, const std::vector<std::string>& removed,
                     const Environment& added) {
    // The queue a client asks for is its own choice: the game makes it, and
    // parec's must stay short, or the times it gives the sink's blocks would
    // come late.
    std::vector<std::string> names = removed;
    names.insert(names.end(), {"HOME", "XDG_RUNTIME_DIR", "PULSE_SERVER", "SDL_AUDIODRIVER",
                               "PULSE_LATENCY_MSEC"});
    Environment env = environmentWith(names, server.clientEnvironment);
    // Under Wine, SDL's Windows driver plays into Wine's, and Wine's into
    // the server.
    env.push_back(underWine() ? "SDL_AUDIODRIVER=dsound" : "SDL_AUDIODRIVER=pulseaudio");
    env.insert(env.end(), added.begin(), added.end());
    return env;
}

// Returns only once samples have arrived, which sinkTimeOf relies on, or null when the pipe fails
// or nothing comes in time.
std::unique_ptr<Recorder> listen(const SoundServer& server) {
    auto recorder = std::make_unique<Recorder>();
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return nullptr;
    recorder->pid =
        startProcess({"parec", std::string("--device=") + sinkName + ".monitor", "--format=s16le",
                      "--rate=44100", "--channels=1", "--latency-msec=10", "/dev/fd/3"},
                     clientOf(server, {}, {}), {"", server.home + "/parec.err", ends[1]});
    // Leaves parec as the only writer, so that its exit ends the reader's loop.
    close(ends[1]);
    recorder->fd = ends[0];
    // The thread keeps a reference to the recorder, which stays valid because the object lives on
    // the heap and only its pointer is handed on.
    recorder->reader = std::thread(readRecording, std::ref(*recorder));
    // The server sends its first block once the recording runs: from then on
    // nothing played is missed.
    if (!waitUntil([&] { return !heardSoFar(*recorder).empty(); }, serverPatience)) {
        stopListening(*recorder);
        return nullptr;
    }
    return recorder;
}

// Destroying a thread that was never joined would end the whole program, so the stop happens here
// too; after an explicit stopListening it finds nothing left to do.
Recorder::~Recorder() { stopListening(*this); }

// Returns a copy, because the reader may move the vector's storage at its next block.
std::vector<std::int16_t> heardSoFar(Recorder& recorder) {
    const std::lock_guard<std::mutex> lock(recorder.guard);
    return recorder.samples;
}

// Ends the recording but keeps the samples and arrivals for later use. May be called again.
void stopListening(Recorder& recorder) {
    // parec goes first: its exit closes the pipe, and the reader takes what is left in it before
    // it ends.
    if (recorder.pid > 0) stopProcess(recorder.pid);
    recorder.pid = -1;
    recorder.stopping = true;
    if (recorder.reader.joinable()) recorder.reader.join();
    // Only after the join, since the reader polls this descriptor until then.
    if (recorder.fd >= 0) close(recorder.fd);
    recorder.fd = -1;
}

Clock::time_point sinkTimeOf(Recorder& recorder, std::size_t sample) {
    // The sink takes its samples at the sound's own rate; each block reaches
    // us some time after the sink took it. The block that came soonest after
    // its samples fixes the sink's timeline best.
    const std::lock_guard<std::mutex> lock(recorder.guard);
    const auto duration = [](double samples) {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(samples / samplesPerMs));
    };
    // The best estimate of when sample 0 was taken. Blocks ending at 441 and 882 samples that
    // arrive at 15 and 22 ms give 15 - 10 = 5 and 22 - 20 = 2, so 2 ms is used, and sample 4410
    // falls at 102 ms.
    Clock::time_point earliest = Clock::time_point::max();
    for (const auto& [end, arrived] : recorder.arrivals)
        earliest = std::min(earliest, arrived - duration(static_cast<double>(end)));
    return earliest + duration(static_cast<double>(sample));
}

// A recording of pure silence gives its own length, one past the last sample.
std::size_t firstSound(const std::vector<std::int16_t>& heard) {
    const auto first =
        std::find_if(heard.begin(), heard.end(), [](std::int16_t s) { return s != 0; });
    return static_cast<std::size_t>(first - heard.begin());
}

// Finds which sample of made the first sound heard is, as it need not be the very first. The
// lowest clock that matches wins, and 1024 samples must follow the first sound, or there is no
// match.
std::optional<std::size_t> clockOfFirstSound(const std::vector<std::int16_t>& heard,
                                             const std::vector<std::int16_t>& made) {
    const std::size_t first = firstSound(heard);
    for (std::size_t clock = 0; clock < std::min(searchSecond, made.size()); ++clock)
        if (sameStretch(heard, first, made, clock, matchStretch)) return clock;
    return std::nullopt;
}

// Walks the recording and the synthesised samples side by side, for at most count samples from the
// first sound's clock. It stops at the first difference a gap cannot explain and describes it in
// wrong; gaps alone leave wrong empty.
Hearing hear(const std::vector<std::int16_t>& heard, const std::vector<std::int16_t>& made,
             std::size_t count) {
    Hearing hearing;
    const std::size_t first = firstSound(heard);
    const std::optional<std::size_t> clock = clockOfFirstSound(heard, made);
    if (!clock) {
        hearing.wrong = "the first sound heard is none of the synthesiser's first second";
        return hearing;
    }
    hearing.clock = *clock;
    std::size_t at = first;    // in the recording
    std::size_t from = *clock; // on the sample clock
    const std::size_t end = std::min(made.size(), *clock + count);
    while (from < end) {
        if (at >= heard.size()) {
            hearing.wrong = "the recording ends " + seconds(end - from) + " short";
            return hearing;
        }
        if (heard[at] == asTheSinkTakesIt(made[from])) {
            ++at;
            ++from;
            continue;
        }
        // Silence where the synthesiser made sound, and after it the very
        // sample where the sound stopped: the server ran out of sound.
        std::size_t silence = 0;
        while (at + silence < heard.size() && heard[at + silence] == 0) ++silence;
        std::size_t gap = 0;
        // Takes the shortest silence after which the music resumes exactly where it stopped. Near
        // the end fewer than 1024 samples are left to compare, so the stretch shrinks to fit.
        for (std::size_t g = 1; g <= silence && gap == 0; ++g)
            if (sameStretch(heard, at + g, made, from, std::min(matchStretch, end - from))) gap = g;
        // Also reached when there was no silence at all, as the loop above then never runs.
        if (gap == 0) {
            hearing.wrong =
                "the sound heard at " + seconds(at - first) + " (sample clock " +
                std::to_string(from) + ") is " + std::to_string(heard[at]) +
                " where the synthesiser makes " + std::to_string(made[from]) +
                (silence > 0 ? ", after " + milliseconds(silence) + " of silence" : std::string{}) +
                ": a sample lost, repeated or changed";
            return hearing;
        }
        // Positions of gaps count from the first sound, not from the start of the recording.
        hearing.gaps.push_back({at - first, gap});
        // Only the place in the recording moves on. After 300 silent samples at clock 5000, the
        // next sample heard is still compared with sample 5000.
        at += gap;
    }
    return hearing;
}

// Gives an empty string without gaps; a gap of 441 samples at 66150 reads as 10.0 ms of silence at
// 1.5 s.
std::string describeGaps(const Hearing& hearing) {
    std::string said;
    for (const Gap& gap : hearing.gaps) {
        if (!said.empty()) said += "; ";
        said += "the sound server played " + milliseconds(gap.samples) + " of silence at " +
                seconds(gap.at);
    }
    if (!said.empty()) said += ": the device ran dry";
    return said;
}

// Hashing /dev/zero never finishes, so each process keeps working until stopBusyProcesses ends it.
std::vector<pid_t> startBusyProcesses(int count) {
    std::vector<pid_t> busy;
    for (int i = 0; i < count; ++i)
        busy.push_back(startProcess({"sha256sum", "/dev/zero"}, environmentWith({}, {})));
    return busy;
}

void stopBusyProcesses(std::vector<pid_t>& busy) {
    // All are signalled before any is waited for, so they end together instead of one after
    // another.
    for (pid_t pid : busy) kill(pid, SIGTERM);
    for (pid_t pid : busy) stopProcess(pid);
    busy.clear();
}

} // namespace zorv::e2e
