/*
 * Waits for a PtySession to show an expected text, place its cursor or end, and gives back a gtest
 * result that says what was seen instead. Expected lines are cut into rows by wrapped_rows, in the
 * form a screen row has, while the cursor's column is worked out from the full text, trailing
 * blanks included. Typing depends on an order: enter_all sends an answer only after waits_at has
 * found its prompt, the cursor behind it and the program reading keys. The stty helpers compare
 * terminal settings through the printed form of an outside command.
 */
#include "screen_checks.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "expected_texts.h"
#include "stand_in_lp.h"

namespace attenuator::testing {

// Counts bytes, so the result is a number of screen columns only for text whose characters take
// one byte and one column each.
int width(std::string_view text) {
    return static_cast<int>(text.size());
}

PtyOptions attenuator_options(unsigned short columns, unsigned short rows) {
    PtyOptions options;
    options.argv = {ATTENUATOR_BINARY};
    options.columns = columns;
    options.rows = rows;
    return options;
}

PtyOptions job_script_options(const std::string& script, unsigned short columns) {
    PtyOptions options;
    // The set -m stands on a line of its own ahead of the script, so job control is on before its
    // first command. Bash takes the argument after the command string as $0, which lets the script
    // start "$0" without the path being pasted into its text.
    options.argv = {"/bin/bash", "-c", "set -m\n" + script, ATTENUATOR_BINARY};
    options.columns = columns;
    return options;
}

PtyOptions job_control_shell_options() {
    PtyOptions options;
    // Without the start-up files nothing of the user's can replace the prompt set below, which a
    // test has to recognise; the history goes to /dev/null so that the user's own file stays as it
    // was.
    options.argv = {"/bin/bash", "--norc", "--noprofile", "-i"};
    options.environment.emplace_back("PS1", "$ ");
    options.environment.emplace_back("HISTFILE", "/dev/null");
    return options;
}

// Only the path's text is kept here, so lp must outlive the session started with these options:
// its destructor removes the directory.
PtyOptions with_path(PtyOptions options, const StandInLp& lp) {
    options.environment.emplace_back("PATH", lp.search_path());
    return options;
}

// Takes the raw status of a wait call, not an exit code: on Linux a program that exits with 1 has
// the raw status 256, given here as "exit status 1".
std::string status_text(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

::testing::AssertionResult exited_with(PtySession& session, int expected) {
    const auto status = session.wait_exit();
    if (!status) {
        return ::testing::AssertionFailure() << "the program did not end; screen:\n"
                                             << session.screen_text();
    }
    // WIFEXITED has to come first, because WEXITSTATUS means something only after a normal end.
    // Death by signal 9 has the raw status 9, whose exit bits are 0, and would otherwise pass for
    // exit status 0.
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != expected) {
        return ::testing::AssertionFailure() << "expected exit status " << expected << ", got "
                                             << status_text(*status) << "; screen:\n"
                                             << session.screen_text();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult killed_by(PtySession& session, int signal_number) {
    const auto status = session.wait_exit();
    if (!status) {
        return ::testing::AssertionFailure() << "the program did not end; screen:\n"
                                             << session.screen_text();
    }
    // Counts only a death by the signal itself. A shell that exits with 130 to report its
    // command's SIGINT ended normally and fails here.
    if (!WIFSIGNALED(*status) || WTERMSIG(*status) != signal_number) {
        return ::testing::AssertionFailure()
               << "expected death by signal " << signal_number << ", got " << status_text(*status);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult settings_restored(const PtySession& session) {
    // An empty difference stands for equal settings; otherwise its text goes into the failure
    // message.
    const std::string difference =
        settings_difference(session.settings_before_start(), session.terminal_settings());
    if (!difference.empty()) {
        return ::testing::AssertionFailure() << "terminal settings not restored: " << difference;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult waits_at(PtySession& session, int row, std::string_view text) {
    // The column includes trailing blanks, which the row's text cannot show: for "Load: " the
    // cursor must be in column 6, counted from 0, not 5.
    const CursorPosition behind{row, width(text)};
    const bool waiting = session.wait_for([&] {
        // The three conditions must hold at the same moment. A prompt can be on the screen before
        // the program has begun to read, so text and cursor alone do not show that it is ready for
        // keys.
        return session.row(row) == on_screen(text) && session.cursor() == behind &&
               session.reads_keys();
    });
    if (!waiting) {
        return ::testing::AssertionFailure()
               << "no \"" << text << "\" waiting on row " << row << " (cursor at "
               << session.cursor().row << "," << session.cursor().column << "); screen:\n"
               << session.screen_text();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult waits_at_cursor(PtySession& session, std::string_view text) {
    const bool waiting = session.wait_for([&] {
        // One copy of the cursor serves both the row looked up and the column compared.
        const CursorPosition at = session.cursor();
        return session.row(at.row) == on_screen(text) && at.column == width(text) &&
               session.reads_keys();
    });
    if (!waiting) {
        return ::testing::AssertionFailure()
               << "no \"" << text << "\" waiting at the cursor (" << session.cursor().row << ","
               << session.cursor().column << "); screen:\n"
               << session.screen_text();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult row_shows(PtySession& session, int row, const std::string& text) {
    // The text is compared as given, without on_screen and without regard to the cursor or to
    // whether keys are read; a pass is therefore no sign that typing may begin.
    if (!session.wait_for([&] { return session.row(row) == text; })) {
        return ::testing::AssertionFailure() << "row " << row << " shows \"" << session.row(row)
                                             << "\", expected \"" << text << "\"; screen:\n"
                                             << session.screen_text();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult enter_all(PtySession& session, const std::vector<std::string>& answers,
                                     int first_row, std::size_t first_entry) {
    for (std::size_t index = 0; index < answers.size(); ++index) {
        const std::size_t entry = first_entry + index;
        // first_row is the row of entry 0 even when the answers start later: with first_row 4 and
        // first_entry 1, the first answer is awaited on row 4 + 2·1 = 6.
        const int row = first_row + PROMPT_SPACING * static_cast<int>(entry);
        // Stops at the first prompt that does not come, so no later answer is typed into a program
        // in an unexpected state.
        if (auto waiting = waits_at(session, row, ENTRY_PROMPTS[entry]); !waiting) {
            return waiting;
        }
        // A carriage return is what a terminal's Enter key sends.
        session.send(answers[index] + "\r");
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult at_hardcopy_question_of_five_steps(PtySession& session) {
    if (auto entered = enter_all(session, FIVE_STEP_ANSWERS); !entered) {
        return entered;
    }
    return waits_at(session, HARDCOPY_ROW_OF_FIVE_STEPS, HARDCOPY_QUESTION);
}

std::string stty_settings(const std::string& terminal) {
    // The -F option names the terminal to ask about, so the test's own standard input plays no
    // part.
    const std::string command = "stty -g -F '" + terminal + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run " + command);
    }
    std::string output;
    std::array<char, 256> buffer{};
    // A call reads at most 255 characters, so a longer line is put together over several turns.
    // The line feed stty prints at the end stays in the result.
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        output += buffer.data();
    }
    // pclose waits for the command and returns its wait status, so anything but 0 covers both a
    // failed stty and a failed wait.
    if (::pclose(pipe) != 0) {
        throw std::runtime_error(command + " failed");
    }
    return output;
}

// Gives a new pseudo-terminal these settings and asks stty about it by name, so that the result
// has the same form as stty_settings and the two can be compared as strings. Both ends stay open
// until stty is done, because closing the master hangs up the other end.
std::string stty_settings_of(const termios& settings) {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    ::tcsetattr(slave, TCSANOW, &settings);
    const std::string name = ::ttyname(slave);
    std::string result = stty_settings(name);
    ::close(slave);
    ::close(master);
    return result;
}

termios dialogue_settings(const termios& found) {
    termios result = found;
    // ECHONL goes as well as ECHO, since in canonical mode it makes the driver echo a line feed
    // even with ECHO off.
    result.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    return result;
}

std::vector<std::string> wrapped_rows(const std::vector<std::string>& lines, int columns) {
    const auto row_width = static_cast<std::size_t>(columns);
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        // An empty line still takes up a row, which the loop below would not produce for size 0.
        if (line.empty()) {
            rows.emplace_back();
        }
        // A line that exactly fills its rows gets no extra one: 80 characters at 40 columns start
        // pieces at 0 and 40 and give two rows.
        for (std::size_t from = 0; from < line.size(); from += row_width) {
            rows.push_back(on_screen(line.substr(from, row_width)));
        }
    }
    return rows;
}

std::vector<std::string> entry_lines(const std::vector<std::string>& answers,
                                     const std::string& typing) {
    // The first empty string is the line feed ahead of the banner. With the title and the credit
    // on one row each, the first prompt has index 4, which is FIRST_PROMPT_ROW.
    std::vector<std::string> lines = {"", std::string(BANNER_TITLE), std::string(BANNER_CREDIT),
                                      ""};
    for (std::size_t index = 0; index < answers.size(); ++index) {
        lines.push_back(std::string(ENTRY_PROMPTS[index]) + answers[index]);
        // Only the three real values are followed by an empty line; the count, the fourth answer,
        // is not.
        if (index < 3) {
            lines.emplace_back();
        }
    }
    if (answers.size() < 4) {
        lines.push_back(std::string(ENTRY_PROMPTS[answers.size()]) + typing);
    }
    return lines;
}

namespace {

// The cursor's position behind a line of size characters whose first row is first_row.
CursorPosition behind_line(int first_row, int size, int columns) {
    // A character in the last column leaves the cursor on it until the next one wraps. At 40
    // columns from row 5, 80 characters end at row 6, column 39, and 85 at row 7, column 5. Size 0
    // is kept out, or it would land on the row above.
    if (size > 0 && size % columns == 0) {
        return {first_row + size / columns - 1, columns - 1};
    }
    return {first_row + size / columns, size % columns};
}

}  // namespace

::testing::AssertionResult waits_behind(PtySession& session, const std::string& line) {
    const std::vector<std::string> rows = wrapped_rows({line}, session.columns());
    const bool waiting = session.wait_for([&] {
        const CursorPosition at = session.cursor();
        // Counts back from the cursor to the row where the line must begin. A negative result
        // means the cursor is still too high for the whole line to stand above it.
        const int first = at.row - static_cast<int>(rows.size()) + 1;
        if (first < 0 || behind_line(first, width(line), session.columns()) != at) {
            return false;
        }
        for (std::size_t index = 0; index < rows.size(); ++index) {
            if (session.row(first + static_cast<int>(index)) != rows[index]) {
                return false;
            }
        }
        return session.reads_keys();
    });
    if (!waiting) {
        return ::testing::AssertionFailure()
               << "no \"" << line << "\" waiting at the cursor (" << session.cursor().row << ","
               << session.cursor().column << "); screen:\n"
               << session.screen_text();
    }
    return ::testing::AssertionSuccess();
}

bool transcript_has_line(const PtySession& session, const std::string& line) {
    const std::vector<std::string> rows = wrapped_rows({line}, session.columns());
    const std::vector<std::string> lines = session.transcript();
    // Looks once, without waiting, for the wrapped rows one directly after the other. Whole rows
    // must be equal, so a line that is only part of a longer row is not found.
    return std::search(lines.begin(), lines.end(), rows.begin(), rows.end()) != lines.end();
}

::testing::AssertionResult screen_shows_lines(PtySession& session,
                                              const std::vector<std::string>& lines) {
    // There must be at least one line, because the cursor's place is taken from the last.
    const int columns = session.columns();
    const std::vector<std::string> expected = wrapped_rows(lines, columns);
    // Behind the last line's text; behind a character in the last column the cursor waits
    // on that column.
    const int last_rows = static_cast<int>(wrapped_rows({lines.back()}, columns).size());
    // The difference is the row where the last line begins: with 7 rows in all and a last line
    // wrapped over 2, that is row 5.
    const CursorPosition behind =
        behind_line(static_cast<int>(expected.size()) - last_rows, width(lines.back()), columns);
    // Lives outside the condition so that the failure message can tell what differed at the last
    // look.
    std::string difference;
    const bool shown = session.wait_for([&] {
        std::vector<std::string> rows = session.transcript();
        // Turns screen rows into transcript rows: with 70 rows in the transcript and 60 on the
        // screen, 10 have scrolled off and the cursor's row 59 is row 69.
        const auto scrolled = static_cast<int>(rows.size()) - session.rows();
        for (std::size_t index = 0; index < rows.size(); ++index) {
            // Rows past the expected ones must be empty. If the transcript is shorter than
            // expected, this loop does not notice, but the cursor check does, as the cursor cannot
            // reach the last expected row.
            const std::string want = index < expected.size() ? expected[index] : "";
            if (rows[index] != want) {
                difference = "row " + std::to_string(index) + " shows \"" + rows[index] +
                             "\", expected \"" + want + "\"";
                return false;
            }
        }
        const CursorPosition at = session.cursor();
        if (at.row + scrolled != behind.row || at.column != behind.column) {
            difference = "cursor at " + std::to_string(at.row + scrolled) + "," +
                         std::to_string(at.column) + ", expected " + std::to_string(behind.row) +
                         "," + std::to_string(behind.column);
            return false;
        }
        return true;
    });
    if (!shown) {
        return ::testing::AssertionFailure() << difference << "; screen:\n"
                                             << session.screen_text();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace attenuator::testing
