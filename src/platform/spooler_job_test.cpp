// Every way the program ends while lp runs ends lp's processes first: the signals that end
// it, the floating-point fault exit and the exit on a failed write. Each way is taken in a
// child process (a death test) while a stand-in lp and the sleep it started run; after the
// child's end neither may run any more.
#include "platform/spooler_job.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>

#include "exit_status.h"
#include "fpfault/fp_fault.h"
#include "platform/console.h"
#include "platform/printer_channel.h"
#include "stand_in_lp.h"

namespace attenuator::platform {
namespace {

using attenuator::testing::eventually;
using attenuator::testing::lp_and_child_ended;
using attenuator::testing::LpBehaviour;
using attenuator::testing::ScopedPath;
using attenuator::testing::StandInLp;
using namespace std::chrono_literals;

// Long enough that only the way out under test can end the job.
constexpr PrintLimits LONG_LIMITS{60s, 100ms};

// Starts a job with a stand-in lp that never ends and has a sleep of its own, waits until
// both run, then calls end, the way out under test; never returns.
[[noreturn]] void end_while_printing(const StandInLp& lp, const std::function<void()>& end) {
    PrinterChannel channel(LONG_LIMITS, -1);
    if (!channel.open()) {
        _exit(100);
    }
    channel.put("job\n");
    if (!eventually([&] { return lp.child() > 0; })) {
        _exit(101);
    }
    end();
    _exit(102);
}

// What the stand-in lp and its sleep left: both must have ended.
void expect_job_ended(const StandInLp& lp) {
    const pid_t lp_pid = lp.pid();
    const pid_t sleeper = lp.child();
    ASSERT_GT(lp_pid, 0) << "lp never started";
    ASSERT_GT(sleeper, 0) << "lp's sleep never started";
    const bool ended = lp_and_child_ended(lp_pid, sleeper);
    EXPECT_TRUE(ended) << "lp " << lp_pid << " or its sleep " << sleeper << " still runs";
}

class SpoolerJobEndingSignal : public ::testing::TestWithParam<int> {};

// Standard input is no terminal here, so no handler of the terminal's is installed: the
// job's own ends lp before the signal takes its default course.
TEST_P(SpoolerJobEndingSignal, EndsLpAndWhatItStartedFirst) {
    const int signal_number = GetParam();
    const StandInLp lp(LpBehaviour::hangs_with_child);
    const ScopedPath path(lp.search_path());
    EXPECT_EXIT(end_while_printing(lp, [&] { ::raise(signal_number); }),
                ::testing::KilledBySignal(signal_number), "");
    expect_job_ended(lp);
}

INSTANTIATE_TEST_SUITE_P(Signals, SpoolerJobEndingSignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP), [](const auto& param_info) {
                             return std::string(sigabbrev_np(param_info.param));
                         });

TEST(SpoolerJob, FloatingPointFaultExitEndsLpFirst) {
    const StandInLp lp(LpBehaviour::hangs_with_child);
    const ScopedPath path(lp.search_path());
    constexpr unsigned ZERO_DIVIDE = 0x04;
    EXPECT_EXIT(end_while_printing(lp, [] { report_fp_fault(ZERO_DIVIDE); }),
                ::testing::ExitedWithCode(FP_FAULT_EXIT_STATUS), "Singularity");
    expect_job_ended(lp);
}

TEST(SpoolerJob, FailedWriteOfStandardOutputEndsLpFirst) {
    const StandInLp lp(LpBehaviour::hangs_with_child);
    const ScopedPath path(lp.search_path());
    EXPECT_EXIT(end_while_printing(lp,
                                   [] {
                                       const int full = ::open("/dev/full", O_WRONLY);
                                       ::dup2(full, STDOUT_FILENO);
                                       write_output("a line that cannot be written\n");
                                       flush_output();
                                   }),
                ::testing::ExitedWithCode(EXIT_STATUS_OUTPUT_FAILED), "cannot write");
    expect_job_ended(lp);
}

}  // namespace
}  // namespace attenuator::platform
