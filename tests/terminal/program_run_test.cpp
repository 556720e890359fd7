// The pipe runner, proved on ordinary programs.
#include "program_run.h"

#include <gtest/gtest.h>

#include <csignal>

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
    const std::string input(1 << 20, 'x');
    const auto result = run_program({"cat"}, input);
    EXPECT_EQ(result.out.size(), input.size());
    EXPECT_EQ(result.out, input);
    EXPECT_EQ(result.exit_code(), 0);
}

TEST(ProgramRun, SurvivesAProgramThatStopsReadingEarly) {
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

    run.path = "/nowhere";
    EXPECT_EQ(run_program(run).exit_code(), 127);
}

TEST(ProgramRun, ReportsSignalsAndTimeouts) {
    const auto killed = run_program({"/bin/sh", "-c", "kill -TERM $$"});
    EXPECT_EQ(killed.signal(), SIGTERM);
    EXPECT_EQ(killed.exit_code(), std::nullopt);

    ProgramRun slow;
    slow.argv = {"/bin/sh", "-c", "sleep 30; echo late"};
    slow.timeout = std::chrono::milliseconds(50);
    const auto result = run_program(slow);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_code(), std::nullopt);
}

}  // namespace
}  // namespace attenuator::testing
