/*
 * Runs one thread per allowed core that sleeps briefly over and over and records each wake-up that
 * comes far too late. Ending the watch joins the threads and merges their separate lists into one.
 * The gaps heard in a recording are then matched against those stalls by time and length, and an
 * explanation comes back only if every gap has a stall to account for it.
 */
#include "e2e.hpp"

#include <cstdio>
#include <pthread.h>
#include <sched.h>

namespace zorv::e2e {

namespace {

constexpr Millis watchPeriod = 2ms;
// Far beyond how late the highest real-time priority ever wakes in the
// machine itself, and shorter than any queue of sound.
constexpr Millis noticed = 10ms;
// How far the sink's timeline as the recording gives it may lie from the
// watch's clock.
constexpr Millis stallSlack = 25ms;

bool holdToCore(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0 &&
           pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

void watchCore(StallWatch& watch, int core, std::vector<Stall>& found) {
    // Without real-time priority (not as root) the watch sees nothing.
    if (!holdToCore(core)) return;
    while (!watch.stopping) {
        const Clock::time_point asleep = Clock::now();
        std::this_thread::sleep_for(watchPeriod);
        const Clock::time_point awake = Clock::now();
        // With a 2 ms sleep, waking after 13 ms is 11 ms late and is recorded; waking after 11 ms
        // is 9 ms late and is not. The stall kept spans the whole sleep, so its length includes
        // those 2 ms.
        if (awake - asleep - watchPeriod >= noticed) found.push_back({core, asleep, awake});
    }
}

Millis lengthOf(const Stall& stall) {
    return std::chrono::duration_cast<Millis>(stall.to - stall.from);
}

} // namespace

std::unique_ptr<StallWatch> watchForStalls() {
    auto watch = std::make_unique<StallWatch>();
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return watch;
    std::vector<int> cores;
    for (int core = 0; core < CPU_SETSIZE; ++core)
        if (CPU_ISSET(core, &allowed)) cores.push_back(core);
    // Sized before any thread starts: each thread keeps a reference to its own element, which a
    // later resize could move.
    watch->found.resize(cores.size());
    for (std::size_t i = 0; i < cores.size(); ++i)
        watch->threads.emplace_back(watchCore, std::ref(*watch), cores[i],
                                    std::ref(watch->found[i]));
    return watch;
}

// The lists are read only after the joins, when no thread can still append. A second call, such as
// the destructor's, finds nothing joinable.
std::vector<Stall> stopWatching(StallWatch& watch) {
    watch.stopping = true;
    for (std::thread& thread : watch.threads)
        if (thread.joinable()) thread.join();
    std::vector<Stall> stalls;
    for (const std::vector<Stall>& found : watch.found)
        stalls.insert(stalls.end(), found.begin(), found.end());
    return stalls;
}

StallWatch::~StallWatch() { stopWatching(*this); }

std::string stallBehind(const std::vector<Gap>& gaps, Recorder& recorder,
                        const std::vector<Stall>& stalls) {
    if (gaps.empty()) return {};
    const std::size_t first = firstSound(heardSoFar(recorder));
    std::string said;
    for (const Gap& gap : gaps) {
        const Clock::time_point from = sinkTimeOf(recorder, first + gap.at);
        const auto silence = std::chrono::duration_cast<Millis>(
            sinkTimeOf(recorder, first + gap.at + gap.samples) - from);
        const Stall* behind = nullptr;
        // A 30 ms silence fits a stall from 100 to 140 ms if it starts between 75 and 165 ms. The
        // last stall that fits is the one named.
        for (const Stall& stall : stalls)
            if (lengthOf(stall) >= silence && from >= stall.from - stallSlack &&
                from <= stall.to + stallSlack)
                behind = &stall;
        // One gap without a stall leaves the whole failure unexplained, even if others matched.
        if (behind == nullptr) return {};
        char words[160];
        std::snprintf(words, sizeof words, "core %d stood still for %lld ms", behind->core,
                      static_cast<long long>(lengthOf(*behind).count()));
        if (!said.empty()) said += "; ";
        said += words;
    }
    Hearing hearing;
    hearing.gaps = gaps;
    return describeGaps(hearing) + ", within the time that " + said +
           " (a thread held to it at the highest real-time priority woke that late, as when a "
           "virtual machine's host takes the core). While a core stands still nothing on it runs, "
           "the sound server's clock included: this run measured the machine, not the game.";
}

} // namespace zorv::e2e
