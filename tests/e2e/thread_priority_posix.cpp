#include "e2e.hpp"

#include <sys/resource.h>
#include <unistd.h>

namespace zorv::e2e {

namespace {
// What SDL gives its audio thread where it may.
constexpr int audioThreadNice = -20;
} // namespace

int raiseToAudioPriority() {
    const auto thread = static_cast<id_t>(gettid());
    const int before = getpriority(PRIO_PROCESS, thread);
    setpriority(PRIO_PROCESS, thread, audioThreadNice);
    return before;
}

void restorePriority(int before) { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), before); }

} // namespace zorv::e2e
