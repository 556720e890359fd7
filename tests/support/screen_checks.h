// What the terminal tests check again and again on the program's pseudo-terminal: how it
// ended, what a row shows, where the cursor waits, and the terminal's settings as `stty`
// sees them from outside.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "program_run.h"
#include "pty_session.h"

namespace attenuator::testing {

class StandInLp;

// Where things stand on a fresh screen at least as wide as the banner (74 columns): the
// banner starts with a line feed, and each accepted real value is followed by an empty line.
inline constexpr int FIRST_PROMPT_ROW = 4;
inline constexpr int PROMPT_SPACING = 2;
inline constexpr int REPORT_TITLE_ROW = 13;  // after the count's row, a form feed, two LFs
inline constexpr int HARDCOPY_ROW_OF_FIVE_STEPS = 32;

inline const std::vector<std::string> FIVE_STEP_ANSWERS = {"10", "100", "3", "5"};

int width(std::string_view text);

// The program alone on a terminal of the given size.
PtyOptions attenuator_options(unsigned short columns = 100, unsigned short rows = 60);
// The program run by `bash -c` with job control on (set -m), as `script` with the
// program's path as $0; the terminal is as for attenuator_options.
PtyOptions job_script_options(const std::string& script, unsigned short columns = 100);
// An interactive shell with job control, at the prompt "$ ".
PtyOptions job_control_shell_options();
// The options with PATH finding the stand-in lp first.
PtyOptions with_path(PtyOptions options, const StandInLp& lp);

std::string status_text(int status);
::testing::AssertionResult exited_with(PtySession& session, int expected);
::testing::AssertionResult killed_by(PtySession& session, int signal_number);
// The terminal's settings are those it had before the program started.
::testing::AssertionResult settings_restored(const PtySession& session);

// Waits until the text stands alone on the row with the cursor right behind it (trailing
// blanks included) and the program reads keys: only then is it safe to type.
::testing::AssertionResult waits_at(PtySession& session, int row, std::string_view text);
// The same wherever the cursor's row is.
::testing::AssertionResult waits_at_cursor(PtySession& session, std::string_view text);
// Waits until the row shows text (trailing blanks not counted).
::testing::AssertionResult row_shows(PtySession& session, int row, const std::string& text);

// Answers the entries one after the other, from the entry numbered first_entry (0 for the
// source load) on, in the run whose first prompt stands on first_row.
::testing::AssertionResult enter_all(PtySession& session, const std::vector<std::string>& answers,
                                     int first_row = FIRST_PROMPT_ROW, std::size_t first_entry = 0);
// Types the 5-step example's answers and waits for the hardcopy question.
::testing::AssertionResult at_hardcopy_question_of_five_steps(PtySession& session);

// The settings of the terminal as `stty -g` prints them, run from outside the session.
std::string stty_settings(const std::string& terminal);
// What `stty -g` prints for a terminal with these settings.
std::string stty_settings_of(const termios& settings);
// The settings as the dialogue keeps them: those found without the driver's echo.
termios dialogue_settings(const termios& found);

// The rows a screen columns wide shows for these lines, each wrapped at the width, without
// their trailing blanks (which a screen does not show).
std::vector<std::string> wrapped_rows(const std::vector<std::string>& lines, int columns);

// The lines of the entry from its banner on: the accepted answers behind their prompts,
// then the next prompt with typing behind it, unless all four were answered.
std::vector<std::string> entry_lines(const std::vector<std::string>& answers,
                                     const std::string& typing = {});

// Waits until the rows up to the cursor's show line, wrapped at the screen's width, the
// cursor right behind it and the program reads keys: waits_at_cursor for a narrow screen.
::testing::AssertionResult waits_behind(PtySession& session, const std::string& line);

// Whether the session's rows, those scrolled off included, show line wrapped at the width.
bool transcript_has_line(const PtySession& session, const std::string& line);

// Waits until the screen shows rows from its first row on (rows scrolled off included), no
// text below them, and the cursor behind the last of them, where a terminal leaves it after
// writing that line; says what differs when it does not.
::testing::AssertionResult screen_shows_lines(PtySession& session,
                                              const std::vector<std::string>& lines);

}  // namespace attenuator::testing
