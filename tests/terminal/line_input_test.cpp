// Line input at its edges, on a pseudo-terminal read through a real terminal emulator: a
// refused answer taken back however standard output goes and however narrow the window is,
// the terminal's editing keys, the line shown again after a suspension, input that is
// non-blocking or fails, closed standard descriptors, the line ended at exit, and an
// argument shown harmlessly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "process_state.h"
#include "pty_session.h"
#include "screen_checks.h"

namespace attenuator::testing {
namespace {

// Where the program's standard output goes while its input is the terminal.
enum class Output { terminal, pipe_to_terminal, file };

struct Layout {
    Output output;
    unsigned short columns;
};

std::string layout_name(const Layout& layout) {
    const char* output = layout.output == Output::terminal           ? "Terminal"
                         : layout.output == Output::pipe_to_terminal ? "PipeToTerminal"
                                                                     : "File";
    return std::string(output) + std::to_string(layout.columns) + "Columns";
}

// A path for a test's file, removed again with the object.
class TemporaryPath {
  public:
    explicit TemporaryPath(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("line_input_test_" + std::to_string(::getpid()) + "_" + name)) {}
    ~TemporaryPath() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TemporaryPath(const TemporaryPath&) = delete;
    TemporaryPath& operator=(const TemporaryPath&) = delete;
    std::string string() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout_name(layout);
}

PtyOptions options_for(const Layout& layout, const TemporaryPath& file) {
    PtyOptions options = attenuator_options(layout.columns);
    if (layout.output == Output::pipe_to_terminal) {
        options.argv = {"/bin/bash", "-c", "\"$0\" | cat", ATTENUATOR_BINARY};
    } else if (layout.output == Output::file) {
        options.stdout_path = file.string();
    }
    return options;
}

class TerminalRefusedAnswer : public ::testing::TestWithParam<Layout> {};

// A longer answer refused (wrapped over two rows in a narrow window), then a short one,
// then one that is accepted: the line being typed shows nothing of the earlier answers,
// and with the prompts on the terminal the screen is the one a user who typed only the
// accepted answers would see.
TEST_P(TerminalRefusedAnswer, LeavesNothingOfItselfBehind) {
    const Layout layout = GetParam();
    const TemporaryPath file("refused.out");
    PtySession session(options_for(layout, file));
    const bool prompts_shown = layout.output != Output::file;
    std::vector<std::string> accepted;
    // With the prompts in a file, the program waits once the file holds the next prompt.
    std::string file_so_far = BANNER;

    // The screen with typing behind the next prompt; with the prompts in a file, the
    // echoes alone on the first row.
    auto shows_typing = [&](const std::string& typing) {
        return prompts_shown ? screen_shows_lines(session, entry_lines(accepted, typing))
                             : screen_shows_lines(session, {typing});
    };
    auto waits_for_entry = [&](std::size_t entry) {
        if (prompts_shown) {
            if (auto shown = shows_typing(""); !shown) {
                return shown;
            }
        } else {
            file_so_far += ENTRY_PROMPTS[entry];
            if (!session.wait_for([&] { return read_file(file.string()) == file_so_far; })) {
                return ::testing::AssertionFailure() << "the file holds:\n"
                                                     << read_file(file.string());
            }
        }
        return session.wait_for_key_read() ? ::testing::AssertionSuccess()
                                           : ::testing::AssertionFailure() << "no read";
    };
    for (const std::string answer : {"10", "100"}) {
        ASSERT_TRUE(waits_for_entry(accepted.size()));
        session.send(answer + "\r");
        accepted.push_back(answer);
        file_so_far += "\n\n";
    }
    for (const std::string refused : {"25.00000000000000", "25"}) {
        ASSERT_TRUE(waits_for_entry(2));
        ASSERT_TRUE(shows_typing(""));
        session.send(refused);
        ASSERT_TRUE(shows_typing(refused));
        session.send("\r");
    }
    ASSERT_TRUE(waits_for_entry(2));
    session.send("3");
    ASSERT_TRUE(shows_typing("3"));
    session.send("\r");
    accepted.push_back("3");
    file_so_far += "\n\n";
    ASSERT_TRUE(waits_for_entry(3));
    session.send("5\rnn");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
    if (prompts_shown) {
        EXPECT_TRUE(transcript_has_line(session, "Attenuation per step =         3.0000 dB"))
            << session.screen_text();
    } else {
        EXPECT_NE(read_file(file.string()).find(EXAMPLE_STEP_LINE), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(OutputsAndWidths, TerminalRefusedAnswer,
                         ::testing::Values(Layout{Output::terminal, 80},
                                           Layout{Output::pipe_to_terminal, 80},
                                           Layout{Output::file, 80}, Layout{Output::terminal, 60},
                                           Layout{Output::pipe_to_terminal, 60},
                                           Layout{Output::file, 60}, Layout{Output::terminal, 20},
                                           Layout{Output::pipe_to_terminal, 20},
                                           Layout{Output::file, 20}),
                         [](const auto& param_info) { return layout_name(param_info.param); });

class TerminalEditingKeys : public ::testing::TestWithParam<unsigned short> {};

// The kill and word-erase keys as the terminal has them (here Ctrl-X and Ctrl-E, set with
// stty before the program starts), over the rows a long answer takes in a narrow window.
TEST_P(TerminalEditingKeys, TakeBackTheAnswerOrItsLastWord) {
    PtyOptions options = attenuator_options(GetParam());
    options.argv = {"/bin/bash", "-c", "stty kill ^X werase ^E && exec \"$0\"", ATTENUATOR_BINARY};
    PtySession session(options);
    ASSERT_TRUE(screen_shows_lines(session, entry_lines({})));
    ASSERT_TRUE(session.wait_for_key_read());
    const struct {
        std::string keys;
        std::string shown;
    } steps[] = {
        {"4.7 kOhm", "4.7 kOhm"},
        {"\x05", "4.7 "},      // word erase: the last word
        {"\x15\x17", "4.7 "},  // Ctrl-U and Ctrl-W mean nothing here
        {"1 23456789012", "4.7 1 23456789012"},
        {"5", "4.7 1 23456789012"},  // the 18th character is refused
        {"\x05", "4.7 1 "},
        {"\x05\x05", ""},  // the blanks go with the word before them
        {"9 87654321 12345", "9 87654321 12345"},
        {"\x18", ""},  // kill: all of it
        {"12", "12"},
    };
    std::string typed;
    for (const auto& step : steps) {
        session.send(step.keys);
        typed += step.keys;
        ASSERT_TRUE(screen_shows_lines(session, entry_lines({}, step.shown)))
            << "keys " << ::testing::PrintToString(typed);
    }
    session.send("\r");
    ASSERT_TRUE(screen_shows_lines(session, entry_lines({"12"})));
    ASSERT_TRUE(session.wait_for_key_read());
    session.send("100\r3\r5\r");
    ASSERT_TRUE(session.wait_for([&] {
        return transcript_has_line(session, "Source load =                 12.0000 kOhm");
    })) << session.screen_text();
    session.send("nn");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
}

INSTANTIATE_TEST_SUITE_P(Widths, TerminalEditingKeys, ::testing::Values(80, 20),
                         [](const auto& param_info) {
                             return std::to_string(param_info.param) + "Columns";
                         });

// Ctrl-Z in an interactive shell, then fg: the prompt comes back with the answer so far,
// over as many rows as it takes, and typing goes on.
class TerminalSuspendedEntry : public ::testing::TestWithParam<unsigned short> {};

TEST_P(TerminalSuspendedEntry, ShowsThePromptAndTheAnswerAgainAfterFg) {
    PtyOptions options = job_control_shell_options();
    options.columns = GetParam();
    PtySession session(options);
    ASSERT_TRUE(waits_at_cursor(session, "$ "));
    session.send(std::string(ATTENUATOR_BINARY) + "\r");
    ASSERT_TRUE(waits_behind(session, std::string(SOURCE_PROMPT)));
    const std::string line = std::string(SOURCE_PROMPT) + "12.5000000000";
    session.send("12.5000000000");
    ASSERT_TRUE(waits_behind(session, line));

    session.send("\x1a");
    ASSERT_TRUE(session.wait_for("Stopped")) << session.screen_text();
    ASSERT_TRUE(waits_at_cursor(session, "$ "));
    session.send("fg\r");
    // The line from the start of the row below the shell's echo of the command.
    ASSERT_TRUE(waits_behind(session, line));
    const int first =
        session.cursor().row - static_cast<int>(wrapped_rows({line}, GetParam()).size()) + 1;
    const std::vector<std::string> command = wrapped_rows({ATTENUATOR_BINARY}, GetParam());
    for (std::size_t index = 0; index < command.size(); ++index) {
        const int row = first - static_cast<int>(command.size() - index);
        EXPECT_EQ(session.row(row), command[index]) << session.screen_text();
    }
    session.send(
        "\x7f"
        "1\r");
    ASSERT_TRUE(waits_behind(session, std::string(WIPER_PROMPT)));
    EXPECT_TRUE(transcript_has_line(session, std::string(SOURCE_PROMPT) + "12.5000000001"));
    session.send("\x03");
    ASSERT_TRUE(waits_at_cursor(session, "$ "));
    session.send("exit 0\r");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
}

INSTANTIATE_TEST_SUITE_P(Widths, TerminalSuspendedEntry, ::testing::Values(80, 20),
                         [](const auto& param_info) {
                             return std::to_string(param_info.param) + "Columns";
                         });

// The same at a question: stopped from elsewhere (kill -TSTP), not by the suspend key, it
// shows the question again after fg.
TEST(TerminalSuspendedQuestion, ShowsTheQuestionAgainAfterFg) {
    PtySession session(job_control_shell_options());
    ASSERT_TRUE(waits_at_cursor(session, "$ "));
    session.send(std::string(ATTENUATOR_BINARY) + "\r");
    ASSERT_TRUE(waits_at_cursor(session, SOURCE_PROMPT));
    session.send("10\r100\r3\r5\rn");
    ASSERT_TRUE(waits_at_cursor(session, ANOTHER_RUN_QUESTION));
    const std::vector<pid_t> children = children_of(session.pid());
    ASSERT_EQ(children.size(), 1u);
    ASSERT_EQ(::kill(children[0], SIGTSTP), 0);
    ASSERT_TRUE(session.wait_for("Stopped")) << session.screen_text();
    ASSERT_TRUE(waits_at_cursor(session, "$ "));
    session.send("fg\r");
    ASSERT_TRUE(waits_at_cursor(session, ANOTHER_RUN_QUESTION));
    EXPECT_TRUE(session.row(session.cursor().row - 1).ends_with(ATTENUATOR_BINARY))
        << session.screen_text();
    session.send("n");
    ASSERT_TRUE(waits_at_cursor(session, "$ "));
    session.send("exit\r");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
}

// An earlier program left O_NONBLOCK on the terminal (standard input, output and error
// share it): the program waits for the keys as usual.
TEST(TerminalNonBlocking, WaitsForTheUserInsteadOfEnding) {
    PtyOptions options = attenuator_options(80);
    options.nonblocking_terminal = true;
    PtySession session(options);
    ASSERT_TRUE(at_hardcopy_question_of_five_steps(session));
    session.send("n");
    ASSERT_TRUE(waits_at(session, HARDCOPY_ROW_OF_FIVE_STEPS + 1, ANOTHER_RUN_QUESTION));
    session.send("n");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
    EXPECT_TRUE(settings_restored(session));
}

// A background job whose reads of the terminal fail (SIGTTIN ignored): the read error is
// named, not taken as the end of the input.
TEST(TerminalReadError, NamesTheFailureAndEndsWithItsStatus) {
    PtyOptions options = job_script_options("trap '' TTIN TTOU\n\"$0\" &\nwait $!", 80);
    PtySession session(options);
    ASSERT_TRUE(exited_with(session, EXIT_INPUT_FAILED));
    const std::string screen = session.screen_text();
    EXPECT_NE(screen.find("attenuator: cannot read standard input: Input/output error"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("input ended"), std::string::npos) << screen;
    EXPECT_TRUE(settings_restored(session));
}

struct ClosedDescriptor {
    int fd;
    const char* name;
};

void PrintTo(const ClosedDescriptor& closed, std::ostream* out) {
    *out << closed.name;
}

class TerminalClosedDescriptor : public ::testing::TestWithParam<ClosedDescriptor> {};

// A standard descriptor closed at start stays closed: the terminal the program opens for
// its echo does not take its place.
TEST_P(TerminalClosedDescriptor, StaysClosedForAllTheProgramDoes) {
    PtyOptions options = attenuator_options(80);
    options.closed_descriptors = {GetParam().fd};
    PtySession session(options);
    switch (GetParam().fd) {
        case STDIN_FILENO:
            ASSERT_TRUE(exited_with(session, EXIT_INPUT_FAILED));
            EXPECT_NE(session.screen_text().find(
                          "attenuator: cannot read standard input: Bad file descriptor"),
                      std::string::npos)
                << session.screen_text();
            break;
        case STDOUT_FILENO:
            ASSERT_TRUE(exited_with(session, EXIT_OUTPUT_FAILED));
            EXPECT_NE(session.screen_text().find(
                          "attenuator: cannot write standard output: Bad file descriptor"),
                      std::string::npos)
                << session.screen_text();
            EXPECT_EQ(session.screen_text().find("Enter"), std::string::npos);
            break;
        default:
            // The dialogue runs; the message at the end of the input has nowhere to go.
            ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW, SOURCE_PROMPT));
            session.send("\x04");
            ASSERT_TRUE(exited_with(session, EXIT_INPUT_ENDED));
            EXPECT_EQ(session.screen_text().find("input ended"), std::string::npos)
                << session.screen_text();
    }
    EXPECT_TRUE(settings_restored(session));
}

INSTANTIATE_TEST_SUITE_P(Descriptors, TerminalClosedDescriptor,
                         ::testing::Values(ClosedDescriptor{STDIN_FILENO, "Input"},
                                           ClosedDescriptor{STDOUT_FILENO, "Output"},
                                           ClosedDescriptor{STDERR_FILENO, "Error"}),
                         [](const auto& param_info) { return param_info.param.name; });

// How a program's run ends in a script that prints a mark behind it.
struct Ending {
    const char* name;
    const char* script;    // runs the program as "$0"
    std::string keys;      // typed once the first prompt waits
    std::string last_row;  // how the program's last row ends, on which the mark must not stand
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class TerminalLastLine : public ::testing::TestWithParam<Ending> {};

// The next program's output (the shell's prompt) starts on a line of its own.
TEST_P(TerminalLastLine, EndsWithTheCursorAtTheStartOfALine) {
    const Ending& ending = GetParam();
    PtyOptions options = attenuator_options(80);
    options.argv = {"/bin/bash", "-c", std::string(ending.script) + "; printf MARK",
                    ATTENUATOR_BINARY};
    PtySession session(options);
    ASSERT_TRUE(session.wait_for_key_read());
    session.send(ending.keys);
    ASSERT_TRUE(session.wait_exit().has_value());
    const auto lines = session.transcript();
    const auto mark = std::find(lines.begin(), lines.end(), "MARK");
    ASSERT_NE(mark, lines.end()) << session.screen_text();
    ASSERT_NE(mark, lines.begin());
    EXPECT_TRUE((mark - 1)->ends_with(ending.last_row)) << session.screen_text();
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TerminalLastLine,
    ::testing::Values(Ending{"NoToAnotherRun", "\"$0\"", "10\r100\r3\r5\rnn",
                             std::string(ANOTHER_RUN_QUESTION) + "n"},
                      Ending{"EnterAtAnotherRun", "\"$0\"", "10\r100\r3\r5\rn\r",
                             on_screen(ANOTHER_RUN_QUESTION)},
                      Ending{"EndOfInputWithTheMessageElsewhere", "\"$0\" 2>/dev/null", "\x04",
                             on_screen(SOURCE_PROMPT)},
                      Ending{"FloatingPointFault", "\"$0\"", "10\r1\r10\r3\r", "(or div by zero)."},
                      Ending{"OutputToAFile", "\"$0\" >/dev/null", "10\r100\r3\r5\rnn", "nn"}),
    [](const auto& param_info) { return param_info.param.name; });

// A death by signal is left to the shell: nothing is written after it.
TEST(TerminalLastLine, IsLeftToTheShellAfterADeathBySignal) {
    PtyOptions options = attenuator_options(80);
    options.argv = {"/bin/bash", "-c", "\"$0\"; printf MARK", ATTENUATOR_BINARY};
    PtySession session(options);
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW, SOURCE_PROMPT));
    session.send("12");
    ASSERT_TRUE(row_shows(session, FIRST_PROMPT_ROW, std::string(SOURCE_PROMPT) + "12"));
    const std::vector<pid_t> children = children_of(session.pid());
    ASSERT_EQ(children.size(), 1u);
    ASSERT_EQ(::kill(children[0], SIGTERM), 0);
    ASSERT_TRUE(session.wait_exit().has_value());
    // What follows (the shell's word on the signal, the mark) stands on the same row.
    const std::string row = session.row(FIRST_PROMPT_ROW);
    EXPECT_TRUE(row.starts_with(std::string(SOURCE_PROMPT) + "12") &&
                row.size() > SOURCE_PROMPT.size() + 2)
        << session.screen_text();
}

// An argument with control characters is shown quoted, its escape sequence harmless.
TEST(TerminalUnknownArgument, IsShownQuotedWithItsControlCharactersEscaped) {
    PtyOptions options = attenuator_options(80);
    options.argv = {ATTENUATOR_BINARY, "\x1b[31mx"};
    PtySession session(options);
    ASSERT_TRUE(exited_with(session, 2));
    EXPECT_EQ(session.row(0),
              "attenuator: unknown argument $'\\e''[31mx' (see 'attenuator --help')");
}

}  // namespace
}  // namespace attenuator::testing
