#include "shell/shell.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace zorv::testing {
namespace {

struct ReportCase {
    const char* value; // nullptr: the variable is not set
    const char* expected;
};

// What the measurement script reads from a run, and the silence of every
// ordinary run.
TEST(PaceReport, WritesOneLineOnlyWhenAsked) {
    const ReportCase cases[] = {
        {nullptr, ""},
        {"", ""},
        {"1", "phloxen-zorv: 601 frames, 606 ticks in 20013 ms\n"},
    };
    framesPresented = 601;
    ticksRun = 606;
    for (const ReportCase& c : cases) {
        if (c.value == nullptr) {
            unsetenv("PHLOXEN_ZORV_REPORT");
        } else {
            setenv("PHLOXEN_ZORV_REPORT", c.value, 1);
        }
        ::testing::internal::CaptureStderr();
        reportRun(20013);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected)
            << "PHLOXEN_ZORV_REPORT=" << (c.value != nullptr ? c.value : "(unset)");
    }
    unsetenv("PHLOXEN_ZORV_REPORT");
    framesPresented = 0;
    ticksRun = 0;
}

} // namespace
} // namespace zorv::testing
