// The whole program printing its hardcopy through a stand-in lp, answers on a pipe.
#include <gtest/gtest.h>

#include <string>

#include "print_failures.h"
#include "printed_reports.h"
#include "program_run.h"
#include "stand_in_lp.h"

namespace attenuator::testing {
namespace {

constexpr std::string_view FIVE_STEP_ANSWERS = "10\n100\n3\n5\n";
// How standard output ends when the hardcopy question was answered and no run follows.
const std::string QUESTIONS_AT_THE_END =
    concatenated({"\n\n", HARDCOPY_QUESTION, "\n", ANOTHER_RUN_QUESTION});

ProgramResult run_with_lp(const StandInLp& lp, std::string input) {
    ProgramRun run;
    run.argv = {ATTENUATOR_BINARY};
    run.input = std::move(input);
    run.path = lp.search_path();
    // lp may take the bounded time it has to answer; the program must still come back.
    run.timeout = std::chrono::milliseconds(30'000);
    return run_program(run);
}

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

TEST(HardcopyProgram, PrinterReceivesTheReportByteForByte) {
    const StandInLp lp(LpBehaviour::records);
    const ProgramResult result = run_with_lp(lp, std::string(FIVE_STEP_ANSWERS) + "y\nn\n");
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code(), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(lp.job(), FIVE_STEP_HARDCOPY);
    EXPECT_EQ(lp.arguments(), "-s\n");
    EXPECT_EQ(lp.starts(), 1);
    // The screen is untouched by the printing: the second question follows the first.
    EXPECT_TRUE(ends_with(result.out, QUESTIONS_AT_THE_END)) << result.out;
}

TEST(HardcopyProgram, EachRunPrintsItsOwnWholeReport) {
    const StandInLp lp(LpBehaviour::records);
    const ProgramResult result = run_with_lp(lp, std::string(FIVE_STEP_ANSWERS) +
                                                     "y\ny\n"
                                                     "10\n100\n3\n1\ny\nn\n");
    EXPECT_EQ(result.exit_code(), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(lp.starts(), 2);
    EXPECT_EQ(lp.job(), FIVE_STEP_HARDCOPY + ONE_STEP_HARDCOPY);
}

TEST(HardcopyProgram, OnlyAYesPrints) {
    for (const char* answer : {"n\n", "x\n", "\n", "yellow\n", "Y\n"}) {
        SCOPED_TRACE(answer);
        const StandInLp lp(LpBehaviour::records);
        const ProgramResult result =
            run_with_lp(lp, std::string(FIVE_STEP_ANSWERS) + answer + "n\n");
        EXPECT_EQ(result.exit_code(), 0);
        const bool yes = answer[0] == 'y' || answer[0] == 'Y';
        EXPECT_EQ(lp.starts(), yes ? 1 : 0);
        EXPECT_EQ(lp.job(), yes ? FIVE_STEP_HARDCOPY : "");
    }
}

// Every way printing fails, through the whole program: the run goes on to its next question.
class HardcopyProgramFailure : public ::testing::TestWithParam<PrintFailure> {};

TEST_P(HardcopyProgramFailure, SaysSoInOneLineAndGoesOn) {
    const PrintFailure& failure = GetParam();
    const StandInLp lp = stand_in_for(failure);
    const ProgramResult result = run_with_lp(lp, std::string(FIVE_STEP_ANSWERS) + "y\nn\n");
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code(), 0);
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1)
        << "not exactly one line: " << result.err;
    EXPECT_NE(result.err.find(failure.reason), std::string::npos) << result.err;
    EXPECT_TRUE(ends_with(result.out, QUESTIONS_AT_THE_END)) << result.out;
}

INSTANTIATE_TEST_SUITE_P(EveryFailure, HardcopyProgramFailure, ::testing::ValuesIn(PRINT_FAILURES),
                         print_failure_name);

}  // namespace
}  // namespace attenuator::testing
