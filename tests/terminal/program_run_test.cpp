// The pipe runner, proved on ordinary programs.
#include "program_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace attenuator::testing {
namespace {

TEST(ProgramRun, PassesInputAndSeparatesOutputFromErrors) {
    const auto result = run_program({"/bin/sh", "-c", "cat; echo oops >&2; exit 3"}, "a\nb\n");
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.out, "a\nb\n");
    EXPECT_EQ(result.err, "oops\n");
    EXPECT_EQ(result.exit_code(), 3);
    EXPECT_EQ(result.signal(), std::nullopt);
}

TEST(ProgramRun, CarriesLargeTransfersBothWays) {
    // 1 << 20 is 1,048,576 bytes, far more than a pipe holds by default, so cat blocks on its
    // output unless that is read while the input is still being written.
    const std::string input(1 << 20, 'x');
    const auto result = run_program({"cat"}, input);
    EXPECT_EQ(result.out.size(), input.size());
    EXPECT_EQ(result.out, input);
    EXPECT_EQ(result.exit_code(), 0);
}

TEST(ProgramRun, SurvivesAProgramThatStopsReadingEarly) {
    // head exits after 3 of the 1,048,576 bytes, so the rest of the input meets a pipe without a
    // reader; that must neither end the test process by SIGPIPE nor count as a failed run.
    const auto result = run_program({"head", "-c", "3"}, std::string(1 << 20, 'y'));
    EXPECT_EQ(result.out, "yyy");
    EXPECT_EQ(result.exit_code(), 0);
}

TEST(ProgramRun, SetsEnvironmentAndPath) {
    ProgramRun run;
    run.argv = {"sh", "-c", "echo \"$PATH $GREETING\""};
    run.environment = {{"GREETING", "hi"}};
    run.path = "/nowhere:/bin";
    const auto result = run_program(run);
    EXPECT_EQ(result.out, "/nowhere:/bin hi\n");

    // With no sh in the only directory searched, the run ends with 127, the status shells give for
    // a command not found.
    run.path = "/nowhere";
    EXPECT_EQ(run_program(run).exit_code(), 127);
}

// The reader of standard output leaves before the program starts or after the first bytes;
// the pipe then holds a page at most, so that a writer of a little more meets the closed
// pipe whatever the timing.
TEST(ProgramRun, ClosesTheOutputsReadEndWhenAsked) {
    // With a limit of 1, the reader takes one byte and leaves least_pipe_size() + 1, one more than
    // such a pipe holds, so head still has to write once the reader has gone.
    const std::string a_little_more = std::to_string(least_pipe_size() + 2);
    const struct {
        std::vector<std::string> argv;
        std::size_t limit;
        const char* out;
    } cases[] = {
        {{"printf", "x"}, 0, ""},
        {{"yes"}, 5, "y\ny\ny"},
        {{"head", "-c", a_little_more, "/dev/zero"}, 1, "\0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.front());
        ProgramRun run;
        run.argv = c.argv;
        run.output_read_limit = c.limit;
        const auto result = run_program(run);
        // The length is given because the last case expects one NUL byte, which a string built
        // from the pointer alone would lose.
        EXPECT_EQ(result.out, std::string(c.out, c.limit));
        EXPECT_EQ(result.signal(), SIGPIPE) << result.err;
        EXPECT_FALSE(result.timed_out);
    }
}

TEST(ProgramRun, RunsInTheDirectoryGiven) {
    ProgramRun run;
    run.argv = {"pwd"};
    run.directory = "/usr";
    EXPECT_EQ(run_program(run).out, "/usr\n");
    run.directory = "/nowhere";
    EXPECT_EQ(run_program(run).exit_code(), 127);
}

TEST(ProgramRun, TellsWhetherSomethingTheProgramStartedOutlivedIt) {
    EXPECT_FALSE(run_program({"/bin/sh", "-c", "sleep 0 & wait"}).group_outlived);
    // The sleep has its three standard descriptors on /dev/null, so it outlives the shell without
    // holding the run's pipes open.
    const auto result =
        run_program({"/bin/sh", "-c", "sleep 30 < /dev/null > /dev/null 2>&1 & echo $!"});
    // Stops here on empty output, on which std::stoi would throw.
    ASSERT_FALSE(result.out.empty());
    const pid_t sleeper = std::stoi(result.out);
    EXPECT_TRUE(result.group_outlived);
    ::kill(sleeper, SIGKILL);
}

TEST(ProgramRun, ReportsSignalsAndTimeouts) {
    const auto killed = run_program({"/bin/sh", "-c", "kill -TERM $$"});
    EXPECT_EQ(killed.signal(), SIGTERM);
    EXPECT_EQ(killed.exit_code(), std::nullopt);

    ProgramRun slow;
    // Were only the sleep killed at the timeout, the shell would go on to echo "late"; the empty
    // output checked below rules that out.
    slow.argv = {"/bin/sh", "-c", "sleep 30; echo late"};
    slow.timeout = std::chrono::milliseconds(50);
    const auto result = run_program(slow);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_code(), std::nullopt);
}

}  // namespace
}  // namespace attenuator::testing
