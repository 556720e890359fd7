// The whole program printing its hardcopy through a stand-in lp, answers on a pipe.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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
    EXPECT_TRUE(result.out.ends_with(QUESTIONS_AT_THE_END)) << result.out;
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

// The printed report from the command line is the hardcopy's text, with "\n" for CR LF.
TEST(HardcopyProgram, CommandLineReportIsTheHardcopysText) {
    const struct {
        const char* answers;  // kOhm, as the dialogue asks them
        std::vector<std::string> arguments;
    } designs[] = {
        {"10\n100\n3\n5\n", {"--source", "10k", "--load", "100k", "--db", "3", "--steps", "5"}},
        {"10\n100\n3\n1\n", {"--source", "10k", "--load", "100k", "--db", "3", "--steps", "1"}},
        {"10\n100\n1\n64\n", {"--source=10k", "--load=100k", "--db=1", "--steps=64"}},
        {"10\n100\n2\n24\n", {"--source", "1e4", "--load", "1e5", "--db", "2dB", "--steps", "24"}},
        {"10\n8\n3\n5\n", {"--source", "10k", "--load", "8k", "--db", "3", "--steps", "5"}},
        {"0.47\n2.2\n0.5\n20\n",
         {"--source", "470", "--load", "2k2", "--db", "0.5", "--steps", "20"}},
    };
    for (const auto& design : designs) {
        SCOPED_TRACE(design.answers);
        const StandInLp lp(LpBehaviour::records);
        const ProgramResult dialogue = run_with_lp(lp, std::string(design.answers) + "y\nn\n");
        ASSERT_EQ(dialogue.exit_code(), 0) << dialogue.err;
        ASSERT_EQ(lp.starts(), 1);
        std::string hardcopy = lp.job();
        ASSERT_NE(hardcopy.find("\r\n"), std::string::npos);
        std::string::size_type at = 0;
        while ((at = hardcopy.find("\r\n", at)) != std::string::npos) {
            hardcopy.erase(at, 1);
        }

        ProgramRun run;
        run.argv = {ATTENUATOR_BINARY};
        run.argv.insert(run.argv.end(), design.arguments.begin(), design.arguments.end());
        run.argv.insert(run.argv.end(), {"--format", "report"});
        run.path = lp.search_path();
        const ProgramResult command_line = run_program(run);
        EXPECT_EQ(command_line.exit_code(), 0);
        EXPECT_EQ(command_line.err, "");
        EXPECT_EQ(command_line.out, hardcopy);
        // Written to standard output only: nothing went to the printer.
        EXPECT_EQ(lp.starts(), 1);
    }
}

// The builder's options: behind the summary, on the screen and on paper, the sections the
// same design from the command line has; on paper its whole report, and four blank lines.
TEST(HardcopyProgram, TheBuildersOptionsAddTheirSectionsOnTheScreenAndOnPaper) {
    const std::vector<std::string> options = {"--series",    "E24", "--channels", "2",
                                              "--tolerance", "1",   "--trials",   "1000"};
    const StandInLp lp(LpBehaviour::records);
    ProgramRun dialogue_run;
    dialogue_run.argv = {ATTENUATOR_BINARY};
    dialogue_run.argv.insert(dialogue_run.argv.end(), options.begin(), options.end());
    dialogue_run.input = "10\n100\n2\n24\ny\nn\n";
    dialogue_run.path = lp.search_path();
    dialogue_run.timeout = std::chrono::milliseconds(30'000);
    const ProgramResult dialogue = run_program(dialogue_run);
    ASSERT_EQ(dialogue.exit_code(), 0) << dialogue.err;
    EXPECT_EQ(dialogue.err, "");

    ProgramRun command_line_run;
    command_line_run.argv = {ATTENUATOR_BINARY, "--source", "10k", "--load", "100k", "--db", "2",
                             "--steps",         "24"};
    command_line_run.argv.insert(command_line_run.argv.end(), options.begin(), options.end());
    const ProgramResult command_line = run_program(command_line_run);
    ASSERT_EQ(command_line.exit_code(), 0) << command_line.err;
    const std::string::size_type sections_at = command_line.out.find("Standard values: E24");
    ASSERT_NE(sections_at, std::string::npos) << command_line.out;
    const std::string sections = command_line.out.substr(sections_at);
    ASSERT_NE(sections.find("\nTolerance: every resistor within +-1 %"), std::string::npos);

    // One blank line before the sections, and the question's own line break behind them.
    const std::string summary_end = "Delta att output resistance      =   2.4501 kOhm";
    EXPECT_TRUE(dialogue.out.ends_with(
        summary_end + "\n\n" + sections.substr(0, sections.size() - 1) + QUESTIONS_AT_THE_END))
        << dialogue.out;

    std::string hardcopy = lp.job();
    std::string::size_type at = 0;
    while ((at = hardcopy.find("\r\n", at)) != std::string::npos) {
        hardcopy.erase(at, 1);
    }
    EXPECT_EQ(hardcopy.find('\r'), std::string::npos);
    EXPECT_EQ(hardcopy, command_line.out + "\n\n\n\n");
}

// Every way printing fails, through the whole program: the run goes on to its next question.
class HardcopyProgramFailure : public ::testing::TestWithParam<PrintFailure> {};

TEST_P(HardcopyProgramFailure, SaysSoInOneLineAndGoesOn) {
    const PrintFailure& failure = GetParam();
    const StandInLp lp = stand_in_for(failure);
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult result = run_with_lp(lp, std::string(FIVE_STEP_ANSWERS) + "y\nn\n");
    if (failure.with_lp && failure.behaviour == LpBehaviour::hangs) {
        // The one test at the program's real limit: without a terminal, 10 seconds.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code(), 0);
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1)
        << "not exactly one line: " << result.err;
    EXPECT_NE(result.err.find(failure.reason), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.ends_with(QUESTIONS_AT_THE_END)) << result.out;
}

INSTANTIATE_TEST_SUITE_P(EveryFailure, HardcopyProgramFailure, ::testing::ValuesIn(PRINT_FAILURES),
                         print_failure_name);

// Standard output is written out before lp starts, so that nothing lp shows can come
// before the end of the report: here lp looks at the file that is the program's output.
TEST(HardcopyProgram, ReportIsWrittenOutBeforeLpStarts) {
    const StandInLp lp(LpBehaviour::records);
    const std::string output_path = lp.directory() + "/screen.txt";
    ProgramRun run;
    run.argv = {"/bin/sh", "-c", "exec \"$0\" > \"$1\"", ATTENUATOR_BINARY, output_path};
    run.input = std::string(FIVE_STEP_ANSWERS) + "y\nn\n";
    run.path = lp.search_path();
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.exit_code(), 0) << result.err;
    EXPECT_EQ(lp.job(), FIVE_STEP_HARDCOPY);
    const std::string before_question = concatenated({"\n\n", HARDCOPY_QUESTION});
    const std::string at_start = lp.parent_output();
    EXPECT_TRUE(at_start.ends_with(before_question))
        << "the output when lp started ends in:\n"
        << at_start.substr(at_start.size() > 200 ? at_start.size() - 200 : 0);
}

class HardcopyProgramEndingSignal : public ::testing::TestWithParam<int> {};

// Without a terminal: the answers come from a pipe and the output goes into one, as in
// `printf ... | attenuator | tee log`. The signal ends the program and lp with what lp
// started, so that the reader of the output sees its end; a fault of the program's own
// (SIGILL, SIGABRT; not SIGSEGV, which the sanitizer build reports) as well as one sent
// from outside.
TEST_P(HardcopyProgramEndingSignal, EndsLpAndWhatItStartedWithTheProgram) {
    const int signal_number = GetParam();
    const StandInLp lp(LpBehaviour::hangs_with_child);
    ProgramRun run;
    run.argv = {ATTENUATOR_BINARY};
    run.input = std::string(FIVE_STEP_ANSWERS) + "y\nn\n";
    run.path = lp.search_path();
    run.interruption = ProgramRun::Interruption{signal_number, [&] { return lp.child() > 0; }};
    const ProgramResult result = run_program(run);
    EXPECT_FALSE(result.timed_out) << "the output was held open after the program's end";
    EXPECT_EQ(result.signal(), signal_number);
    const pid_t lp_pid = lp.pid();
    const pid_t sleeper = lp.child();
    ASSERT_GT(sleeper, 0);
    const bool ended = lp_and_child_ended(lp_pid, sleeper);
    EXPECT_TRUE(ended) << "lp " << lp_pid << " or its sleep " << sleeper << " outlived the program";
}

INSTANTIATE_TEST_SUITE_P(Signals, HardcopyProgramEndingSignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGILL, SIGABRT),
                         [](const auto& param_info) {
                             return std::string(sigabbrev_np(param_info.param));
                         });

}  // namespace
}  // namespace attenuator::testing
