// The hardcopy on a terminal, through a stand-in lp: the screen a user sees, read through a
// terminal emulator, and the terminal's state while lp runs and after.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "expected_texts.h"
#include "printed_reports.h"
#include "process_state.h"
#include "pty_session.h"
#include "screen_checks.h"
#include "stand_in_lp.h"

namespace attenuator::testing {
namespace {

constexpr std::string_view PASSWORD_PROMPT = "Password for lp? ";
constexpr std::string_view COMPLAINT = "lp: Error - No default destination.";

// Types the 5-step example's answers and waits for the hardcopy question.
::testing::AssertionResult at_hardcopy_question(PtySession& session) {
    for (std::size_t index = 0; index < FIVE_STEP_ANSWERS.size(); ++index) {
        if (auto waiting = waits_at_cursor(session, ENTRY_PROMPTS[index]); !waiting) {
            return waiting;
        }
        session.send(FIVE_STEP_ANSWERS[index] + "\r");
    }
    return waits_at_cursor(session, HARDCOPY_QUESTION);
}

// Waits until lp's question stands at the cursor, behind the key that answered ours.
::testing::AssertionResult lp_asks(PtySession& session) {
    const bool asking = session.wait_for([&] {
        const CursorPosition at = session.cursor();
        const std::string row = session.row(at.row);
        return row.ends_with(on_screen(PASSWORD_PROMPT)) && at.column == width(row) + 1;
    });
    if (!asking) {
        return ::testing::AssertionFailure() << "lp does not ask; screen:\n"
                                             << session.screen_text();
    }
    return ::testing::AssertionSuccess();
}

// Neither lp nor the sleep it started runs any more.
::testing::AssertionResult job_ended(const StandInLp& lp) {
    const pid_t lp_pid = lp.pid();
    const pid_t sleeper = lp.child();
    if (lp_and_child_ended(lp_pid, sleeper)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "lp " << lp_pid << " or its sleep " << sleeper << " still runs";
}

// A print queue that needs a password: lp asks on the terminal, which it holds as the
// foreground job, in the terminal's own line mode; the answer is lp's and not the next
// question's, and the typed password is not shown.
TEST(HardcopyTerminal, LpAsksForAPasswordOnTheTerminalAndReadsItsLine) {
    const StandInLp lp(LpBehaviour::asks_on_terminal);
    PtySession session(with_path(attenuator_options(), lp));
    ASSERT_TRUE(at_hardcopy_question(session));
    session.send("y");
    ASSERT_TRUE(lp_asks(session));
    EXPECT_EQ(session.row(HARDCOPY_ROW_OF_FIVE_STEPS),
              std::string(HARDCOPY_QUESTION) + "y" + on_screen(PASSWORD_PROMPT));
    ASSERT_TRUE(eventually([&] { return lp.pid() > 0; }));
    EXPECT_EQ(session.foreground_group(), lp.pid()) << "lp is not the terminal's foreground job";
    ASSERT_TRUE(session.wait_for([&] { return (session.terminal_settings().c_lflag & ECHO) == 0; }))
        << "lp could not turn the echo off for its password";
    const termios settings = session.terminal_settings();
    EXPECT_NE(settings.c_lflag & ICANON, 0U) << "no line input for lp";
    EXPECT_NE(settings.c_iflag & ICRNL, 0U) << "Enter is no line end for lp";
    EXPECT_NE(settings.c_lflag & ISIG, 0U) << "Ctrl-C cannot cancel";

    session.send("secret\r");
    ASSERT_TRUE(waits_at_cursor(session, ANOTHER_RUN_QUESTION));
    EXPECT_EQ(lp.answer(), "secret");
    EXPECT_EQ(lp.job(), FIVE_STEP_HARDCOPY);
    EXPECT_EQ(session.screen_text().find("secret"), std::string::npos) << session.screen_text();
    EXPECT_EQ(session.foreground_group(), session.pid()) << "the terminal was not taken back";
    session.send("n");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
    EXPECT_TRUE(settings_restored(session));
}

// How the job is stopped while lp asks: by Ctrl-Z, which reaches lp, or by SIGTSTP sent to
// the program alone, after which its shell takes the terminal back.
class HardcopyTerminalStop : public ::testing::TestWithParam<bool> {};

// The job stops, as the shell sees it; after fg lp reads on.
TEST_P(HardcopyTerminalStop, AtLpsQuestionStopsTheJobAndFgGoesOn) {
    const StandInLp lp(LpBehaviour::asks_on_terminal);
    PtySession session(with_path(job_control_shell_options(), lp));
    ASSERT_TRUE(waits_at_cursor(session, "$ "));
    session.send(std::string(ATTENUATOR_BINARY) + "\r");
    ASSERT_TRUE(at_hardcopy_question(session));
    session.send("y");
    ASSERT_TRUE(lp_asks(session));
    ASSERT_TRUE(eventually([&] { return lp.pid() > 0; }));
    ASSERT_TRUE(session.wait_for([&] {
        return session.foreground_group() == lp.pid() &&
               (session.terminal_settings().c_lflag & ECHO) == 0;
    }));

    const bool by_key = GetParam();
    if (by_key) {
        session.send("\x1a");
    } else {
        ASSERT_EQ(::kill(parent_of(lp.pid()), SIGTSTP), 0);
    }
    ASSERT_TRUE(session.wait_for("Stopped")) << session.screen_text();
    ASSERT_TRUE(waits_at_cursor(session, "$ "));
    if (by_key) {
        EXPECT_EQ(process_state(lp.pid()), 'T');
    }
    session.send("fg\r");
    // Back as lp had it when it was stopped: its echo off for the password.
    ASSERT_TRUE(session.wait_for([&] {
        return session.foreground_group() == lp.pid() && process_state(lp.pid()) != 'T' &&
               (session.terminal_settings().c_lflag & ECHO) == 0;
    })) << "lp did not get the terminal back as it had it; screen:\n"
        << session.screen_text();
    session.send("secret\r");
    ASSERT_TRUE(waits_at_cursor(session, ANOTHER_RUN_QUESTION));
    EXPECT_EQ(lp.answer(), "secret");
    EXPECT_EQ(lp.job(), FIVE_STEP_HARDCOPY);
    EXPECT_EQ(session.screen_text().find("secret"), std::string::npos) << session.screen_text();
    session.send("n");
    ASSERT_TRUE(session.wait_for([&] {
        return session.row(session.cursor().row).ends_with("$") && session.reads_keys();
    })) << session.screen_text();
    session.send("exit\r");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
}

INSTANTIATE_TEST_SUITE_P(Ways, HardcopyTerminalStop, ::testing::Bool(), [](const auto& param_info) {
    return param_info.param ? "CtrlZ" : "SigtstpToTheProgram";
});

class HardcopyTerminalComplaint : public ::testing::TestWithParam<bool> {};

// lp's complaint reaches the screen as the one line of ours, on a row of its own below the
// answered question, with or without `stty tostop` (which would stop a background lp that
// writes to the terminal).
TEST_P(HardcopyTerminalComplaint, IsOurOneLineOnItsOwnRow) {
    const StandInLp lp(LpBehaviour::complains);
    const std::string start = GetParam() ? "stty tostop; exec \"$0\"" : "exec \"$0\"";
    PtyOptions options = attenuator_options();
    options.argv = {"/bin/bash", "-c", start, ATTENUATOR_BINARY};
    PtySession session(with_path(options, lp));
    ASSERT_TRUE(at_hardcopy_question(session));
    session.send("y");
    ASSERT_TRUE(waits_at_cursor(session, ANOTHER_RUN_QUESTION));
    EXPECT_EQ(session.row(HARDCOPY_ROW_OF_FIVE_STEPS),
              on_screen(std::string(HARDCOPY_QUESTION) + "y"));
    EXPECT_EQ(session.row(HARDCOPY_ROW_OF_FIVE_STEPS + 1),
              "attenuator: no hardcopy: " + std::string(COMPLAINT));
    EXPECT_EQ(session.row(HARDCOPY_ROW_OF_FIVE_STEPS + 2), "");
    EXPECT_EQ(session.cursor().row, HARDCOPY_ROW_OF_FIVE_STEPS + 3) << session.screen_text();
    session.send("n");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
}

INSTANTIATE_TEST_SUITE_P(TerminalStops, HardcopyTerminalComplaint, ::testing::Bool(),
                         [](const auto& param_info) {
                             return param_info.param ? "WithTostop" : "WithoutTostop";
                         });

// Ctrl-C while lp holds the terminal cancels the print: lp and what it started end, the
// program says so in one line and goes on with the next question.
TEST(HardcopyTerminal, CtrlCCancelsThePrintAndTheDialogueGoesOn) {
    const StandInLp lp(LpBehaviour::hangs_with_child);
    PtySession session(with_path(attenuator_options(), lp));
    ASSERT_TRUE(at_hardcopy_question(session));
    session.send("y");
    ASSERT_TRUE(eventually([&] { return lp.child() > 0; }));
    ASSERT_TRUE(session.wait_for([&] { return session.foreground_group() == lp.pid(); }));
    session.send("\x03");
    ASSERT_TRUE(waits_at_cursor(session, ANOTHER_RUN_QUESTION));
    EXPECT_TRUE(job_ended(lp));
    EXPECT_EQ(session.row(HARDCOPY_ROW_OF_FIVE_STEPS + 1).rfind("attenuator: no hardcopy: ", 0), 0U)
        << session.screen_text();
    EXPECT_EQ(session.row(HARDCOPY_ROW_OF_FIVE_STEPS + 2), "");
    EXPECT_EQ(session.cursor().row, HARDCOPY_ROW_OF_FIVE_STEPS + 3) << session.screen_text();
    session.send("n");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
    EXPECT_TRUE(settings_restored(session));
}

// How the program is ended while lp asks on the terminal with its echo turned off.
enum class Ending { sigterm, sighup, hang_up };

class HardcopyTerminalEnding : public ::testing::TestWithParam<Ending> {};

// lp and the sleep it started end with the program, and the terminal is left as it was
// before lp turned its echo off.
TEST_P(HardcopyTerminalEnding, EndsLpAndWhatItStartedAndRestoresTheTerminal) {
    const StandInLp lp(
        std::string_view("sleep 3600 &\n"
                         "echo $! > \"$D/child\"\n"
                         "printf 'Password for lp? ' > /dev/tty\n"
                         "stty -echo < /dev/tty\n"
                         "IFS= read -r answer < /dev/tty\n"));
    PtySession session(with_path(attenuator_options(), lp));
    ASSERT_TRUE(at_hardcopy_question(session));
    session.send("y");
    ASSERT_TRUE(lp_asks(session));
    ASSERT_TRUE(eventually([&] { return lp.child() > 0; }));
    ASSERT_TRUE(session.wait_for([&] {
        return session.foreground_group() == lp.pid() &&
               (session.terminal_settings().c_lflag & ECHO) == 0;
    })) << "lp does not hold the terminal with its echo off";

    const int expected = GetParam() == Ending::sigterm ? SIGTERM : SIGHUP;
    if (GetParam() == Ending::hang_up) {
        session.hang_up();
    } else {
        ASSERT_EQ(::kill(session.pid(), expected), 0);
    }
    const ::testing::AssertionResult killed = killed_by(session, expected);
    EXPECT_TRUE(job_ended(lp));
    ASSERT_TRUE(killed);
    if (GetParam() != Ending::hang_up) {
        EXPECT_TRUE(settings_restored(session));
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, HardcopyTerminalEnding,
                         ::testing::Values(Ending::sigterm, Ending::sighup, Ending::hang_up),
                         [](const auto& param_info) {
                             switch (param_info.param) {
                                 case Ending::sigterm:
                                     return "Sigterm";
                                 case Ending::sighup:
                                     return "Sighup";
                                 case Ending::hang_up:
                                     return "ClosedTerminal";
                             }
                             return "Unknown";
                         });

}  // namespace
}  // namespace attenuator::testing
