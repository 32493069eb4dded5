// The scripted play as a Windows program of its own, for the sound test
// under Wine, which cannot run the Windows game inside itself. It plays the
// script and writes on stdout what the test needs to check the recording:
// a reading of its clock after every pass, which the test sets beside its
// own to place the notes on it, then every start, every noise table and
// the scripted effects, and "end".
//
//     zorv-scripted-play SECONDS EFFECTS
#include "e2e.hpp"

#include <cstdio>
#include <cstdlib>

namespace {
long long nanoseconds(zorv::e2e::Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}
} // namespace

int main(int argc, char** argv) {
    using namespace zorv::e2e;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SECONDS EFFECTS\n", argv[0]);
        return 2;
    }
    std::vector<Scripted> scripted;
    const std::string problem = playScript(std::atol(argv[1]), std::atol(argv[2]), scripted, [] {
        std::printf("clock %lld\n", nanoseconds(Clock::now()));
        std::fflush(stdout);
    });
    if (!problem.empty()) {
        std::printf("problem %s\n", problem.c_str());
        return 1;
    }
    for (const Start& s : starts)
        std::printf("start %lld %lu %d %ld %d\n", nanoseconds(s.when),
                    static_cast<unsigned long>(s.tick), static_cast<int>(s.effect),
                    static_cast<long>(s.value), s.ifSilent ? 1 : 0);
    for (const std::vector<std::int16_t>& table : tables) {
        std::printf("table");
        for (const std::int16_t v : table) std::printf(" %d", v);
        std::printf("\n");
    }
    for (const Scripted& s : scripted)
        std::printf("scripted %llu %s\n", static_cast<unsigned long long>(s.start), s.what);
    std::printf("end\n");
    return 0;
}
