#include "platform/printer_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>

#include "expected_texts.h"
#include "stand_in_lp.h"

namespace attenuator::platform {
namespace {

using attenuator::testing::eventually;
using attenuator::testing::has_ended;
using attenuator::testing::has_no_children;
using attenuator::testing::LpBehaviour;
using attenuator::testing::open_descriptor_count;
using attenuator::testing::ScopedPath;
using attenuator::testing::StandInLp;
using attenuator::testing::with_crlf;
using Outcome = PrinterChannel::Outcome;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Ample for a stand-in lp that does its work; short for one that is stuck.
constexpr PrintLimits WORKING_LIMITS{5s, 100ms};
constexpr PrintLimits STUCK_LIMITS{300ms, 100ms};
constexpr int NO_TERMINAL = -1;

// Lines of text, each different, making up at least size bytes.
std::string numbered_lines(std::size_t size) {
    std::string text;
    for (int n = 0; text.size() < size; ++n) {
        text += "line " + std::to_string(n) + " of a job larger than any pipe\n";
    }
    return text;
}

std::string link_target(const std::string& path) {
    char target[4096];
    const ssize_t size = ::readlink(path.c_str(), target, sizeof target);
    return size < 0 ? std::string() : std::string(target, static_cast<std::size_t>(size));
}

// The signal mask, SIGPIPE's disposition and an inheritable descriptor as a program might
// have them when it prints; all put back at the end of the test.
class HostileProcessState {
  public:
    HostileProcessState() {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGPIPE);
        sigaddset(&blocked, SIGINT);
        sigaddset(&blocked, SIGCHLD);
        ::sigprocmask(SIG_BLOCK, &blocked, &saved_mask_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &saved_pipe_action_);
        inheritable_fd_ = ::open("/dev/null", O_RDONLY);
    }
    ~HostileProcessState() {
        ::close(inheritable_fd_);
        ::sigaction(SIGPIPE, &saved_pipe_action_, nullptr);
        ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    }
    HostileProcessState(const HostileProcessState&) = delete;
    HostileProcessState& operator=(const HostileProcessState&) = delete;

    bool still_blocks_pipe_signal() const {
        sigset_t mask;
        ::sigprocmask(SIG_BLOCK, nullptr, &mask);
        return sigismember(&mask, SIGPIPE) == 1 && sigismember(&mask, SIGINT) == 1;
    }

  private:
    sigset_t saved_mask_{};
    struct sigaction saved_pipe_action_ {};
    int inheritable_fd_ = -1;
};

// SIGCHLD ignored, as a program that never waits for what it starts may have it; put back
// as it was when the object goes, however the test ends.
class IgnoredChildSignal {
  public:
    IgnoredChildSignal() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGCHLD, &ignore, &saved_);
    }
    ~IgnoredChildSignal() { ::sigaction(SIGCHLD, &saved_, nullptr); }
    IgnoredChildSignal(const IgnoredChildSignal&) = delete;
    IgnoredChildSignal& operator=(const IgnoredChildSignal&) = delete;

    static bool still_ignored() {
        struct sigaction current {};
        ::sigaction(SIGCHLD, nullptr, &current);
        return current.sa_handler == SIG_IGN;
    }

  private:
    struct sigaction saved_ {};
};

TEST(PrinterChannel, StartsLpWithOnlyTheQuietOptionAndACleanStart) {
    const StandInLp lp(LpBehaviour::records);
    const ScopedPath path(lp.search_path());
    ::setenv("LPDEST", "queue-of-the-user", 1);
    {
        const HostileProcessState hostile;
        PrinterChannel channel(WORKING_LIMITS, NO_TERMINAL);
        ASSERT_TRUE(channel.open());
        channel.put("job\n");
        EXPECT_EQ(channel.close(), Outcome::printed);
        EXPECT_TRUE(hostile.still_blocks_pipe_signal());
    }
    ::unsetenv("LPDEST");

    EXPECT_EQ(lp.arguments(), "-s\n");
    EXPECT_EQ(lp.recorded("SigBlk"), "0000000000000000");
    const unsigned long ignored = std::strtoul(lp.recorded("SigIgn").c_str(), nullptr, 16);
    EXPECT_EQ(ignored & (1UL << (SIGPIPE - 1)), 0UL) << "SIGPIPE ignored in lp";
    // A program lp starts has only stdin, stdout, stderr and its own listing of them.
    EXPECT_EQ(lp.recorded("fds"), "0 1 2 3 ");
    // What lp writes goes to one pipe of the channel's, never to the program's own output.
    EXPECT_EQ(lp.recorded("stdout").rfind("pipe:", 0), 0U) << lp.recorded("stdout");
    EXPECT_EQ(lp.recorded("stderr"), lp.recorded("stdout"));
    EXPECT_NE(lp.recorded("stdout"), link_target("/proc/self/fd/1"));
    EXPECT_NE(lp.recorded("stdout"), link_target("/proc/self/fd/2"));
    EXPECT_EQ(lp.recorded("LPDEST"), "queue-of-the-user");
    EXPECT_EQ(lp.recorded("PRINTER"), ::getenv("PRINTER") ? ::getenv("PRINTER") : "(unset)");
    EXPECT_EQ(lp.job(), "job\r\n");
}

TEST(PrinterChannel, TextModeTurnsOnlyLineFeedsIntoCarriageReturnLineFeed) {
    const StandInLp lp(LpBehaviour::records);
    const ScopedPath path(lp.search_path());
    std::string all_bytes;
    for (int c = 1; c < 256; ++c) {
        all_bytes += static_cast<char>(c);
    }
    const std::string text = "first\n\nover\rprinted\r\n\f\tend" + all_bytes + std::string(1, '\0');
    PrinterChannel channel(WORKING_LIMITS, NO_TERMINAL);
    ASSERT_TRUE(channel.open());
    channel.put(text);
    channel.put("\n");
    ASSERT_EQ(channel.close(), Outcome::printed);
    EXPECT_EQ(lp.job(), with_crlf(text + "\n"));
}

TEST(PrinterChannel, WritesAJobLargerThanThePipeHolds) {
    const StandInLp lp(LpBehaviour::records);
    const ScopedPath path(lp.search_path());
    const std::string text = numbered_lines(1 << 20);
    PrinterChannel channel(WORKING_LIMITS, NO_TERMINAL);
    ASSERT_TRUE(channel.open());
    for (std::size_t start = 0; start < text.size(); start += 1000) {
        channel.put(std::string_view(text).substr(start, 1000));
    }
    EXPECT_EQ(channel.close(), Outcome::printed);
    EXPECT_EQ(lp.job(), with_crlf(text));
}

struct FailureCase {
    const char* name;
    LpBehaviour behaviour;
    std::size_t job_size;
    Outcome expected;
    // lp's first line of text, as the channel gives it.
    const char* message = "";
};

// Cases show by name in the test list.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class PrinterChannelFailure : public ::testing::TestWithParam<FailureCase> {};

// Each way lp can fail the job, with a job that fits the pipe (lp may end before or after
// it was written) and one that does not (the writes meet a closed or full pipe). SIGPIPE
// is at its default here, so a write that raised it would end the test binary.
TEST_P(PrinterChannelFailure, TellsHowTheJobWentAndLeavesNothingBehind) {
    const FailureCase& failure = GetParam();
    const StandInLp lp(failure.behaviour);
    const ScopedPath path(lp.search_path());
    const int descriptors_before = open_descriptor_count();
    {
        PrinterChannel channel(
            failure.expected == Outcome::no_answer ? STUCK_LIMITS : WORKING_LIMITS, NO_TERMINAL);
        ASSERT_TRUE(channel.open());
        channel.put(numbered_lines(failure.job_size));
        EXPECT_EQ(channel.close(), failure.expected);
        EXPECT_EQ(channel.close(), failure.expected) << "a second close tells the same";
        EXPECT_EQ(channel.spooler_message(), failure.message);
    }
    if (const pid_t pid = lp.pid(); pid > 0) {
        EXPECT_TRUE(eventually([&] { return has_ended(pid); })) << "lp " << pid << " still runs";
    }
    EXPECT_EQ(lp.starts(), 1);
    EXPECT_TRUE(has_no_children());
    EXPECT_EQ(open_descriptor_count(), descriptors_before);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "a SIGPIPE was left pending";
}

INSTANTIATE_TEST_SUITE_P(
    EveryOutcome, PrinterChannelFailure,
    ::testing::Values(
        FailureCase{"ExitsUnreadSmallJob", LpBehaviour::exits_unread, 2000, Outcome::incomplete},
        FailureCase{"ExitsUnreadLargeJob", LpBehaviour::exits_unread, 1 << 20, Outcome::incomplete},
        FailureCase{"ReadsThenFails", LpBehaviour::reads_then_fails, 2000, Outcome::refused},
        FailureCase{"FailsUnreadSmallJob", LpBehaviour::fails_unread, 2000, Outcome::refused},
        FailureCase{"FailsUnreadLargeJob", LpBehaviour::fails_unread, 1 << 20, Outcome::refused},
        FailureCase{"KilledAfterReading", LpBehaviour::reads_then_killed, 2000, Outcome::stopped},
        FailureCase{"SaysWhyItRefuses", LpBehaviour::complains, 2000, Outcome::refused,
                    "lp: Error - No default destination."},
        FailureCase{"HangsSmallJob", LpBehaviour::hangs, 2000, Outcome::no_answer},
        FailureCase{"HangsLargeJob", LpBehaviour::hangs, 1 << 20, Outcome::no_answer},
        FailureCase{"HangsThroughSigterm", LpBehaviour::ignores_sigterm, 2000, Outcome::no_answer}),
    [](const ::testing::TestParamInfo<FailureCase>& param_info) { return param_info.param.name; });

struct MessageCase {
    const char* name;
    const char* script;
    const char* message;
};

// Cases show by name in the test list.
void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << c.name;
}

class PrinterChannelMessage : public ::testing::TestWithParam<MessageCase> {};

// What lp says becomes part of one line of the program's: its first line of text, from
// standard output or standard error, with nothing in it that could move the cursor.
TEST_P(PrinterChannelMessage, IsLpsFirstLineOfTextAsOneLine) {
    const StandInLp lp(std::string_view(GetParam().script));
    const ScopedPath path(lp.search_path());
    PrinterChannel channel(WORKING_LIMITS, NO_TERMINAL);
    ASSERT_TRUE(channel.open());
    channel.put("job\n");
    EXPECT_EQ(channel.close(), Outcome::refused);
    EXPECT_EQ(channel.spooler_message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PrinterChannelMessage,
    ::testing::Values(
        MessageCase{"AfterEmptyLines", "printf '\\n  \\n\\nlp: late\\nlp: later\\n' >&2; exit 1",
                    "lp: late"},
        MessageCase{"OnStandardOutput", "echo 'lp: on stdout'; exit 1", "lp: on stdout"},
        MessageCase{"WithControlCharacters", "printf 'lp:\\tthe \\033[31mred\\r\\n' >&2; exit 1",
                    "lp: the ?[31mred"},
        MessageCase{"WithoutLineEnd", "printf 'lp: who?' >&2; exit 1", "lp: who?"},
        MessageCase{"None", "cat > /dev/null; exit 1", ""}),
    [](const ::testing::TestParamInfo<MessageCase>& param_info) { return param_info.param.name; });

struct OpenFailureCase {
    const char* name;
    bool with_lp;
    LpBehaviour behaviour;
    Outcome expected;
};

// Cases show by name in the test list.
void PrintTo(const OpenFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class PrinterChannelOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(PrinterChannelOpenFailure, CloseReturnsWhyItDidNotOpen) {
    const OpenFailureCase& failure = GetParam();
    const StandInLp lp = failure.with_lp ? StandInLp(failure.behaviour) : StandInLp();
    const ScopedPath path(lp.directory());
    const int descriptors_before = open_descriptor_count();
    PrinterChannel channel(WORKING_LIMITS, NO_TERMINAL);
    EXPECT_FALSE(channel.open());
    channel.put("nowhere to go\n");
    EXPECT_EQ(channel.close(), failure.expected);
    EXPECT_EQ(channel.close(), failure.expected);
    EXPECT_TRUE(has_no_children());
    EXPECT_EQ(open_descriptor_count(), descriptors_before);
}

INSTANTIATE_TEST_SUITE_P(
    EveryReason, PrinterChannelOpenFailure,
    ::testing::Values(
        OpenFailureCase{"NoLpOnPath", false, LpBehaviour::records, Outcome::no_spooler},
        // The search skips what it could not execute, as the shell's does.
        OpenFailureCase{"LpNotExecutable", true, LpBehaviour::not_executable, Outcome::no_spooler},
        OpenFailureCase{"LpCannotStart", true, LpBehaviour::cannot_start, Outcome::not_started}),
    [](const ::testing::TestParamInfo<OpenFailureCase>& param_info) {
        return param_info.param.name;
    });

// With SIGCHLD ignored the kernel would reap lp on its own and take its exit status along.
TEST(PrinterChannel, TellsARefusalAlsoWhenTheProgramIgnoresSigchld) {
    const StandInLp lp(LpBehaviour::reads_then_fails);
    const ScopedPath path(lp.search_path());
    const IgnoredChildSignal ignored;
    {
        PrinterChannel channel(WORKING_LIMITS, NO_TERMINAL);
        ASSERT_TRUE(channel.open());
        channel.put("job\n");
        EXPECT_EQ(channel.close(), Outcome::refused);
        EXPECT_TRUE(IgnoredChildSignal::still_ignored()) << "SIGCHLD not ignored again";
    }
    EXPECT_EQ(lp.job(), "job\r\n");
    EXPECT_TRUE(has_no_children());
}

// A stuck lp is stopped together with what it started: a sleeper left running would keep
// our output open, and whoever waits for its end, a shell's pipe or a test runner, hangs.
TEST(PrinterChannel, StopsWhatAStuckLpStartedAlongWithIt) {
    const StandInLp lp(LpBehaviour::hangs_with_child);
    const ScopedPath path(lp.search_path());
    PrinterChannel channel(STUCK_LIMITS, NO_TERMINAL);
    ASSERT_TRUE(channel.open());
    channel.put("job\n");
    pid_t sleeper = -1;
    ASSERT_TRUE(eventually([&] { return (sleeper = lp.child()) > 0; })) << "no sleeper started";
    EXPECT_EQ(channel.close(), Outcome::no_answer);
    EXPECT_TRUE(has_no_children());
    // Not our child: it ends, and is reaped by others, a moment after the kill.
    const bool ended = eventually([&] { return has_ended(sleeper); });
    if (!ended) {
        ::kill(sleeper, SIGKILL);  // a failed test leaves nothing running either
    }
    EXPECT_TRUE(ended) << "lp's sleeper " << sleeper << " still runs";
}

// The limit is the channel's to keep: a stuck lp is ended once it passes, by SIGKILL when
// it ignores SIGTERM.
TEST(PrinterChannel, EndsAStuckLpAtItsLimit) {
    const StandInLp lp(LpBehaviour::ignores_sigterm);
    const ScopedPath path(lp.search_path());
    PrinterChannel channel(STUCK_LIMITS, NO_TERMINAL);
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(channel.open());
    channel.put("job\n");
    EXPECT_EQ(channel.close(), Outcome::no_answer);
    const Clock::duration taken = Clock::now() - start;
    EXPECT_GE(taken, STUCK_LIMITS.whole_job);
    // This lp outlives SIGTERM and never ends by itself: that close() returned with no
    // child left shows the channel killed it, whatever the machine's load made it take.
    EXPECT_TRUE(has_no_children());
}

TEST(PrinterChannel, FindsLpInALaterPathEntry) {
    const StandInLp without;
    const StandInLp lp(LpBehaviour::records);
    const ScopedPath path(without.directory() + "::" + lp.search_path());
    PrinterChannel channel(WORKING_LIMITS, NO_TERMINAL);
    ASSERT_TRUE(channel.open());
    channel.put("found\n");
    EXPECT_EQ(channel.close(), Outcome::printed);
    EXPECT_EQ(lp.job(), "found\r\n");
}

TEST(PrinterChannel, DestructorFinishesAJobStillOpen) {
    const StandInLp lp(LpBehaviour::records);
    const ScopedPath path(lp.search_path());
    const int descriptors_before = open_descriptor_count();
    {
        PrinterChannel channel(WORKING_LIMITS, NO_TERMINAL);
        ASSERT_TRUE(channel.open());
        channel.put("left ");
        channel.put("open");
    }
    EXPECT_EQ(lp.job(), "left open");
    EXPECT_TRUE(has_no_children());
    EXPECT_EQ(open_descriptor_count(), descriptors_before);
}

}  // namespace
}  // namespace attenuator::platform
