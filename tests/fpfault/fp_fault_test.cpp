// Designs whose calculation divides by exactly zero end the program at the fault with the
// message behind the last text printed; designs that only underflow run through.
#include "fpfault/fp_fault.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "program_run.h"
#include "pty_session.h"

namespace attenuator {
namespace {

using testing::EXIT_FP_FAULT;
using testing::ProgramResult;
using testing::PtyOptions;
using testing::PtySession;
using testing::read_file;

const std::string MESSAGE = "Floating point error: Singularity (or div by zero).";
const std::string HEADING = std::string(testing::COLUMN_HEADING) + "\n";
const std::string SUMMARY = "Max attenuator output resistance";
// The questions as the screen shows them, and as a pipe carries them up to their last blank.
const std::string Q1 = testing::on_screen(testing::HARDCOPY_QUESTION);
const std::string Q2 = testing::on_screen(testing::ANOTHER_RUN_QUESTION);

struct FaultCase {
    const char* name;
    std::vector<std::string> answers;
    // What standard output ends with when the fault strikes, from the column heading on;
    // empty for a design that runs through.
    std::string report_tail;
};

const FaultCase FAULTS[] = {
    {"wiper load equals f at step 3",
     {"10", "1", "10", "3"},
     HEADING + "\n 2         10.0000          6.8377        -1.4625         6.8377"},
    {"R1 + R2 of step 3 cancels",
     {"100", "9", "10", "3"},
     HEADING + "\n 2         10.0000         68.3772       -12.5805        68.3772" +
         "\n 3         20.0000         90.0000       -90.0000        21.6228"},
    {"f rounds to the wiper load at step 2", {"5", "5", "1e-20", "2"}, HEADING},
};

std::string lines(const std::vector<std::string>& answers) {
    std::string input;
    for (const auto& answer : answers) {
        input += answer + "\n";
    }
    return input;
}

PtyOptions program(unsigned short columns = 100, std::optional<std::string> stdout_path = {}) {
    PtyOptions options;
    options.argv = {ATTENUATOR_BINARY};
    options.columns = columns;
    options.stdout_path = std::move(stdout_path);
    return options;
}

// The last non-empty screen row.
std::string last_row(const PtySession& session) {
    for (int row = session.rows() - 1; row >= 0; --row) {
        if (!session.row(row).empty()) {
            return session.row(row);
        }
    }
    return {};
}

// Types the answers, each ended by Enter, in one go once the program waits for the first:
// they reach it together, as typed-ahead or pasted keys do.
void answer(PtySession& session, const std::vector<std::string>& answers) {
    std::string keys;
    for (const auto& text : answers) {
        keys += text + "\r";
    }
    ASSERT_TRUE(session.wait_for_key_read()) << session.screen_text();
    session.send(keys);
}

TEST(FpFault, ThroughPipesTheReportStopsAtTheFault) {
    for (const auto& c : FAULTS) {
        const ProgramResult result = testing::run_program({ATTENUATOR_BINARY}, lines(c.answers));
        EXPECT_TRUE(result.out.ends_with(c.report_tail)) << c.name << "\n" << result.out;
        EXPECT_EQ(result.err, MESSAGE) << c.name;
        EXPECT_EQ(result.exit_code(), EXIT_FP_FAULT) << c.name;
    }
}

TEST(FpFault, OnATerminalTheMessageFollowsTheLastText) {
    for (const auto& c : FAULTS) {
        PtySession session(program(140));
        answer(session, c.answers);
        const auto status = session.wait_exit();
        ASSERT_TRUE(status.has_value()) << c.name;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == EXIT_FP_FAULT) << c.name;
        // The last row of the report text, with the message directly behind it.
        std::string expected_row = c.report_tail.substr(c.report_tail.rfind('\n') + 1) + MESSAGE;
        EXPECT_EQ(last_row(session), expected_row) << c.name << "\n" << session.screen_text();
        EXPECT_EQ(session.screen_text().find(SUMMARY), std::string::npos) << c.name;
        EXPECT_EQ(testing::settings_difference(session.settings_before_start(),
                                               session.terminal_settings()),
                  "")
            << c.name;
    }
}

TEST(FpFault, WithOutputInAFileTheFileHoldsTheReportUpToTheFault) {
    for (const auto& c : FAULTS) {
        char path[] = "/tmp/attenuator-fault-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        {
            PtySession session(program(140, path));
            answer(session, c.answers);
            const auto status = session.wait_exit();
            ASSERT_TRUE(status.has_value()) << c.name;
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == EXIT_FP_FAULT) << c.name;
            // Standard error is the terminal: the message alone stands behind the last echo.
            EXPECT_NE(session.screen_text().find(MESSAGE), std::string::npos) << c.name;
            EXPECT_EQ(testing::settings_difference(session.settings_before_start(),
                                                   session.terminal_settings()),
                      "")
                << c.name;
        }
        const std::string report = read_file(path);
        unlink(path);
        EXPECT_TRUE(report.ends_with(c.report_tail)) << c.name << "\n" << report;
        EXPECT_EQ(report.find(MESSAGE), std::string::npos) << c.name;
    }
}

TEST(FpFault, UnderflowRunsThrough) {
    const std::vector<std::string> answers = {"1e-300", "1", "19", "64"};
    const ProgramResult piped =
        testing::run_program({ATTENUATOR_BINARY}, lines(answers) + "n\nn\n");
    EXPECT_EQ(piped.exit_code(), 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_NE(piped.out.find("\n64        1197.0000"), std::string::npos) << piped.out;
    EXPECT_NE(piped.out.find(SUMMARY), std::string::npos);
    EXPECT_NE(piped.out.find(Q1), std::string::npos);

    PtySession session(program(140));
    answer(session, answers);
    ASSERT_TRUE(session.wait_for(Q1)) << session.screen_text();
    ASSERT_TRUE(session.wait_for_key_read());
    session.send("n");
    ASSERT_TRUE(session.wait_for(Q2));
    ASSERT_TRUE(session.wait_for_key_read());
    session.send("n");
    const auto status = session.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(session.screen_text().find("Floating point error"), std::string::npos);
}

TEST(FpFault, SaturatingAnswersAreNoFault) {
    const ProgramResult piped =
        testing::run_program({ATTENUATOR_BINARY}, "1e999\n1e-999\n10\n100\n3\n5\nn\nn\n");
    EXPECT_EQ(piped.exit_code(), 0);
    EXPECT_EQ(piped.err, "");
    const std::string prompt(testing::SOURCE_PROMPT);
    EXPECT_NE(piped.out.find(prompt + prompt + prompt + "\n\n"), std::string::npos);

    PtySession session(program());
    answer(session, {"1e999", "1e-999"});
    ASSERT_TRUE(session.wait_for_key_read());
    EXPECT_TRUE(session.running());
    EXPECT_EQ(session.screen_text().find("Floating point error"), std::string::npos);
}

// Held traps give the default results, and the traps are armed again behind them: the
// divisions by zero in the held scope pass, the one behind it ends the process as a fault.
TEST(FpFault, HeldTrapsGiveDefaultResultsAndAreArmedAgain) {
    EXPECT_EXIT(
        {
            install_fp_fault_handler();
            volatile double zero = 0.0;
            {
                const FpTrapsHeld held;
                const volatile double quotient = 1.0 / zero;
                const volatile double invalid = zero / zero;
                if (std::isinf(quotient) && std::isnan(invalid)) {
                    std::fputs("held. ", stderr);
                }
            }
            const volatile double trapped = 1.0 / zero;
            std::fprintf(stderr, "no trap: %g", trapped);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FP_FAULT),
        "^held\\. Floating point error: Singularity \\(or div by zero\\)\\.$");
}

TEST(FpFault, ASignalSentAsSigfpeIsNoFloatingPointFault) {
    PtySession session(program());
    ASSERT_TRUE(session.wait_for_key_read());
    kill(session.pid(), SIGFPE);
    const auto status = session.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGFPE);
    EXPECT_EQ(session.screen_text().find("Floating point error"), std::string::npos);
    EXPECT_EQ(
        testing::settings_difference(session.settings_before_start(), session.terminal_settings()),
        "");
}

}  // namespace
}  // namespace attenuator
