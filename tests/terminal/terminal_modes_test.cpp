// The terminal's modes as seen from outside (`stty -g` on the program's terminal): the
// dialogue's between two reads, the settings found after every way the program ends and
// while it is stopped, and raw input taken again after a stop.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "expected_texts.h"
#include "process_state.h"
#include "pty_session.h"
#include "screen_checks.h"
#include "stand_in_lp.h"

namespace attenuator::testing {
namespace {

// A stand-in lp that reads its job, then waits until the test lets it go: meanwhile the
// program is between two reads, for as long as the test needs.
class HeldLp : public StandInLp {
  public:
    // The loop looks for the file every 10 ms, and ends with the directory too; the test
    // waits on `waiting`. Ctrl-C ends it as it ends a real lp: without the trap, bash goes
    // on when the sleep it waits for ends normally just as Ctrl-C comes.
    HeldLp()
        : StandInLp(std::string_view(
              "trap 'trap - INT; kill -INT $$' INT\n"
              "cat > /dev/null\n"
              ": > \"$D/waiting\"\n"
              "while [ -d \"$D\" ] && [ ! -e \"$D/go\" ]; do sleep 0.01; done\n")) {}

    bool waiting() const { return std::filesystem::exists(directory() + "/waiting"); }
    void release() const { std::ofstream(directory() + "/go").close(); }
};

::testing::AssertionResult stty_shows(const PtySession& session, const termios& expected) {
    const std::string found = stty_settings(session.terminal_name());
    const std::string wanted = stty_settings_of(expected);
    if (found != wanted) {
        return ::testing::AssertionFailure() << "stty -g shows " << found << "expected " << wanted;
    }
    return ::testing::AssertionSuccess();
}

// During a hardcopy the program reads nothing: the terminal has the user's settings
// without the driver's echo, and its signal keys work: Ctrl-C cancels the print (lp holds
// the terminal meanwhile), and the dialogue goes on.
TEST(TerminalModes, BetweenReadsTheEchoIsOffAndTheSignalKeysWork) {
    const HeldLp lp;
    PtySession session(with_path(attenuator_options(80), lp));
    ASSERT_TRUE(at_hardcopy_question_of_five_steps(session));
    session.send("y");
    ASSERT_TRUE(session.wait_for([&] { return lp.waiting(); })) << session.screen_text();
    const termios found = session.settings_before_start();
    EXPECT_TRUE(stty_shows(session, dialogue_settings(found)));
    EXPECT_NE(session.terminal_settings().c_lflag & ISIG, 0u);
    session.send("\x03");
    ASSERT_TRUE(waits_at_cursor(session, ANOTHER_RUN_QUESTION));
    session.send("n");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
    EXPECT_TRUE(stty_shows(session, found));
}

// A key typed while the hardcopy goes out is echoed once, when the next question reads it.
TEST(TerminalModes, AKeyTypedAheadIsEchoedOnceWhenItIsRead) {
    const HeldLp lp;
    PtySession session(with_path(attenuator_options(80), lp));
    ASSERT_TRUE(at_hardcopy_question_of_five_steps(session));
    session.send("y");
    ASSERT_TRUE(session.wait_for([&] { return lp.waiting(); })) << session.screen_text();
    session.send("n");
    lp.release();
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
    EXPECT_EQ(session.row(HARDCOPY_ROW_OF_FIVE_STEPS), std::string(HARDCOPY_QUESTION) + "y");
    EXPECT_EQ(session.row(HARDCOPY_ROW_OF_FIVE_STEPS + 1), std::string(ANOTHER_RUN_QUESTION) + "n");
}

// A way the program ends, started by a script that runs it as "$0" and brought about by
// keys typed at its first read, or by a signal sent to it there.
struct Ending {
    const char* name;
    const char* script;
    std::string keys;   // none: the program ends on its own
    int signal_number;  // 0: none
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class TerminalEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(TerminalEnding, LeavesTheTerminalAsItWasFound) {
    const Ending& ending = GetParam();
    PtyOptions options = attenuator_options(80);
    options.argv = {"/bin/bash", "-c", ending.script, ATTENUATOR_BINARY};
    PtySession session(options);
    if (!ending.keys.empty()) {
        ASSERT_TRUE(session.wait_for_key_read()) << session.screen_text();
        // Nothing but the program is left of the script's commands (a pipe's reader that
        // stops at once has gone), and the program waits for the keys.
        ASSERT_TRUE(session.wait_for([&] { return children_of(session.pid()).size() <= 1; }));
        session.send(ending.keys);
    }
    if (ending.signal_number != 0) {
        // bash runs a script of one command in its own process.
        const std::vector<pid_t> children = children_of(session.pid());
        const pid_t program = children.empty() ? session.pid() : children.front();
        ASSERT_TRUE(session.wait_for([&] {
            return session.screen_text().find(std::string(SOURCE_PROMPT) + ending.keys) !=
                   std::string::npos;
        }));
        ASSERT_EQ(::kill(program, ending.signal_number), 0);
    }
    ASSERT_TRUE(session.wait_exit().has_value()) << session.screen_text();
    EXPECT_TRUE(stty_shows(session, session.settings_before_start()));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TerminalEnding,
    ::testing::Values(Ending{"NoToAnotherRun", "\"$0\"", "10\r100\r3\r5\rnn", 0},
                      Ending{"EndOfInput", "\"$0\"", "\x04", 0},
                      Ending{"FloatingPointFault", "\"$0\"", "10\r1\r10\r3\r", 0},
                      Ending{"CtrlC", "\"$0\"", "12\x03", 0},
                      Ending{"CtrlBackslash", "\"$0\"", "12\x1c", 0},
                      Ending{"Terminated", "\"$0\"", "12", SIGTERM},
                      Ending{"HungUp", "\"$0\"", "12", SIGHUP},
                      Ending{"Aborted", "ulimit -c 0; \"$0\"", "12", SIGABRT},
                      Ending{"ClosedPipe", "\"$0\" | head -c 1 > /dev/null", "10\r", 0},
                      Ending{"FullDisk", "\"$0\" > /dev/full", "", 0},
                      Ending{"ReadError", "set -m; trap '' TTIN TTOU; \"$0\" & wait", "", 0}),
    [](const auto& param_info) { return param_info.param.name; });

// Stopped by Ctrl-Z, the program leaves the terminal as it found it; after fg it reads
// raw again and shows its line.
TEST(TerminalModes, WhileStoppedTheTerminalIsAsFound) {
    PtyOptions options =
        job_script_options("\"$0\"\necho STOPPED\nread -r _\nfg >/dev/null\necho ENDED", 80);
    PtySession session(options);
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW, SOURCE_PROMPT));
    session.send("12");
    ASSERT_TRUE(row_shows(session, FIRST_PROMPT_ROW, std::string(SOURCE_PROMPT) + "12"));
    session.send("\x1a");
    ASSERT_TRUE(session.wait_for("STOPPED")) << session.screen_text();
    EXPECT_TRUE(stty_shows(session, session.settings_before_start()));
    session.send("\r");
    ASSERT_TRUE(waits_at_cursor(session, std::string(SOURCE_PROMPT) + "12"));
    session.send("3\r");
    ASSERT_TRUE(waits_at_cursor(session, WIPER_PROMPT));
    EXPECT_TRUE(transcript_has_line(session, std::string(SOURCE_PROMPT) + "123"));
    session.send("\x04");
    ASSERT_TRUE(session.wait_for("ENDED")) << session.screen_text();
    EXPECT_TRUE(stty_shows(session, session.settings_before_start()));
}

// SIGSTOP cannot be caught: the terminal stays as the program had it. When it continues,
// raw input is taken again and typing goes on; when another program put the terminal's
// settings back meanwhile, as a shell does, the line is shown again too.
TEST(TerminalModes, AfterSigstopAndSigcontRawInputIsTakenAgain) {
    for (const bool shell_took_the_terminal : {false, true}) {
        SCOPED_TRACE(shell_took_the_terminal ? "settings put back meanwhile" : "untouched");
        PtySession session(attenuator_options(80));
        ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW, SOURCE_PROMPT));
        session.send("12");
        const std::string line = std::string(SOURCE_PROMPT) + "12";
        ASSERT_TRUE(row_shows(session, FIRST_PROMPT_ROW, line));
        ASSERT_EQ(::kill(session.pid(), SIGSTOP), 0);
        ASSERT_TRUE(session.wait_for([&] { return process_state(session.pid()) == 'T'; }));
        if (shell_took_the_terminal) {
            std::string settings = stty_settings_of(session.settings_before_start());
            settings.erase(settings.find_last_not_of('\n') + 1);
            const std::string command = "stty -F '" + session.terminal_name() + "' " + settings;
            ASSERT_EQ(std::system(command.c_str()), 0);
            ASSERT_FALSE(session.reads_keys());
        }
        ASSERT_EQ(::kill(session.pid(), SIGCONT), 0);
        ASSERT_TRUE(waits_at_cursor(session, line));
        session.send("3\r");
        ASSERT_TRUE(waits_at_cursor(session, WIPER_PROMPT));
        EXPECT_TRUE(transcript_has_line(session, std::string(SOURCE_PROMPT) + "123"))
            << session.screen_text();
        session.send("\x04");
        ASSERT_TRUE(exited_with(session, EXIT_INPUT_ENDED));
        EXPECT_TRUE(stty_shows(session, session.settings_before_start()));
    }
}

}  // namespace
}  // namespace attenuator::testing
