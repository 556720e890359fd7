// The program on a pseudo-terminal, as a user at a terminal sees it: every check reads the
// screen that a real terminal emulator shows, cell by cell, or the terminal's settings.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "expected_texts.h"
#include "process_state.h"
#include "program_run.h"
#include "pty_session.h"
#include "screen_checks.h"

namespace attenuator::testing {
namespace {

// The report of the 5-step example from its title to the hardcopy question, as the screen
// shows it: the lines without their trailing blanks, which are not visible on a screen.
const std::vector<std::string> FIVE_STEP_SCREEN = [] {
    std::vector<std::string> rows;
    for (const std::string_view line : FIVE_STEP_REPORT_LINES) {
        rows.push_back(on_screen(line));
    }
    rows.emplace_back();
    rows.push_back(on_screen(HARDCOPY_QUESTION));
    return rows;
}();

TEST(TerminalDialogue, FiveStepExampleShowsAnswersAndReportRowByRow) {
    PtySession session(attenuator_options());
    ASSERT_TRUE(at_hardcopy_question_of_five_steps(session));

    EXPECT_EQ(session.row(0), "");
    EXPECT_EQ(session.row(1), BANNER_TITLE);
    EXPECT_EQ(session.row(2), BANNER_CREDIT);
    EXPECT_EQ(session.row(3), "");
    for (std::size_t index = 0; index < FIVE_STEP_ANSWERS.size(); ++index) {
        const int row = FIRST_PROMPT_ROW + PROMPT_SPACING * static_cast<int>(index);
        EXPECT_EQ(session.row(row), std::string(ENTRY_PROMPTS[index]) + FIVE_STEP_ANSWERS[index]);
        if (index + 1 < FIVE_STEP_ANSWERS.size()) {
            EXPECT_EQ(session.row(row + 1), "");
        }
    }
    EXPECT_EQ(session.row(REPORT_TITLE_ROW - 2), "");
    EXPECT_EQ(session.row(REPORT_TITLE_ROW - 1), "");
    for (std::size_t index = 0; index < FIVE_STEP_SCREEN.size(); ++index) {
        EXPECT_EQ(session.row(REPORT_TITLE_ROW + static_cast<int>(index)), FIVE_STEP_SCREEN[index])
            << "report line " << index;
    }

    session.send("n");
    ASSERT_TRUE(waits_at(session, HARDCOPY_ROW_OF_FIVE_STEPS + 1, ANOTHER_RUN_QUESTION));
    EXPECT_EQ(session.row(HARDCOPY_ROW_OF_FIVE_STEPS), std::string(HARDCOPY_QUESTION) + "n");
    session.send("n");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
    EXPECT_EQ(session.row(HARDCOPY_ROW_OF_FIVE_STEPS + 1), std::string(ANOTHER_RUN_QUESTION) + "n");
    EXPECT_EQ(session.bell_count(), 0);
    EXPECT_TRUE(settings_restored(session));
}

TEST(TerminalEntry, RefusedLongerEntryLeavesNothingBehindItsReplacement) {
    PtySession session(attenuator_options());
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW, SOURCE_PROMPT));
    session.send("1000");
    ASSERT_TRUE(row_shows(session, FIRST_PROMPT_ROW, std::string(SOURCE_PROMPT) + "1000"));
    session.send("\r");
    // Refused: the same prompt again on the same row, the old answer erased.
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW, SOURCE_PROMPT));
    EXPECT_EQ(session.row(FIRST_PROMPT_ROW + 1), "");
    session.send("5\r");
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW + PROMPT_SPACING, WIPER_PROMPT));
    EXPECT_EQ(session.row(FIRST_PROMPT_ROW), std::string(SOURCE_PROMPT) + "5");
    EXPECT_EQ(session.row(FIRST_PROMPT_ROW + 1), "");
}

TEST(TerminalEntry, EighteenthCharacterIsRefusedWithTheBell) {
    PtySession session(attenuator_options());
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW, SOURCE_PROMPT));
    const std::string seventeen = "00000000000000001";  // the value 1
    session.send(seventeen + "2");
    ASSERT_TRUE(session.wait_for([&] { return session.bell_count() > 0; }))
        << session.screen_text();
    ASSERT_TRUE(row_shows(session, FIRST_PROMPT_ROW, std::string(SOURCE_PROMPT) + seventeen));
    EXPECT_EQ(session.cursor(), (CursorPosition{FIRST_PROMPT_ROW, width(SOURCE_PROMPT) + 17}));
    session.send("\r");
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW + PROMPT_SPACING, WIPER_PROMPT));
    EXPECT_EQ(session.row(FIRST_PROMPT_ROW), std::string(SOURCE_PROMPT) + seventeen);
    EXPECT_EQ(session.bell_count(), 1);
}

class TerminalBackspace : public ::testing::TestWithParam<std::string> {};

TEST_P(TerminalBackspace, ErasesTheLastCharacterOnScreenAndInTheAnswer) {
    PtySession session(attenuator_options());
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW, SOURCE_PROMPT));
    session.send("12");
    ASSERT_TRUE(row_shows(session, FIRST_PROMPT_ROW, std::string(SOURCE_PROMPT) + "12"));
    session.send(GetParam());
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW, std::string(SOURCE_PROMPT) + "1"));
    session.send("0");
    ASSERT_TRUE(row_shows(session, FIRST_PROMPT_ROW, std::string(SOURCE_PROMPT) + "10"));
    session.send("\r");
    // The answer the program took is the one shown: the report says so.
    ASSERT_TRUE(enter_all(session, {"100", "3", "5"}, FIRST_PROMPT_ROW, 1));
    ASSERT_TRUE(row_shows(session, REPORT_TITLE_ROW + 2, FIVE_STEP_SCREEN[2]));
}

INSTANTIATE_TEST_SUITE_P(Keys, TerminalBackspace,
                         ::testing::Values(std::string("\x7f"), std::string("\b")),
                         [](const auto& param_info) {
                             return param_info.param == "\b" ? "BS" : "DEL";
                         });

// A key at the "Another run" question, and what the program echoes for it.
struct QuestionKey {
    std::string key;
    std::string echo;
    std::string name;
};

void PrintTo(const QuestionKey& key, std::ostream* out) {
    *out << key.name;
}

class TerminalAnotherRunNo : public ::testing::TestWithParam<QuestionKey> {};

TEST_P(TerminalAnotherRunNo, EndsTheProgramNormally) {
    PtySession session(attenuator_options());
    ASSERT_TRUE(at_hardcopy_question_of_five_steps(session));
    session.send("n");
    ASSERT_TRUE(waits_at(session, HARDCOPY_ROW_OF_FIVE_STEPS + 1, ANOTHER_RUN_QUESTION));
    session.send(GetParam().key);
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
    EXPECT_EQ(session.row(HARDCOPY_ROW_OF_FIVE_STEPS + 1),
              std::string(ANOTHER_RUN_QUESTION) + GetParam().echo);
    EXPECT_TRUE(settings_restored(session));
}

INSTANTIATE_TEST_SUITE_P(Keys, TerminalAnotherRunNo,
                         ::testing::Values(QuestionKey{"n", "n", "n"}, QuestionKey{"N", "N", "N"},
                                           QuestionKey{"x", "x", "x"},
                                           QuestionKey{"\x03", "^C", "CtrlC"}),
                         [](const auto& param_info) { return param_info.param.name; });

class TerminalAnotherRunYes : public ::testing::TestWithParam<std::string> {};

TEST_P(TerminalAnotherRunYes, StartsANewRunWithTheBanner) {
    PtySession session(attenuator_options());
    ASSERT_TRUE(at_hardcopy_question_of_five_steps(session));
    session.send("n");
    const int question_row = HARDCOPY_ROW_OF_FIVE_STEPS + 1;
    ASSERT_TRUE(waits_at(session, question_row, ANOTHER_RUN_QUESTION));
    session.send(GetParam());
    const int second_run_row = question_row + 4;
    ASSERT_TRUE(waits_at(session, second_run_row, SOURCE_PROMPT));
    EXPECT_EQ(session.row(question_row), std::string(ANOTHER_RUN_QUESTION) + GetParam());
    EXPECT_EQ(session.row(question_row + 1), BANNER_TITLE);
    EXPECT_EQ(session.row(question_row + 2), BANNER_CREDIT);
    EXPECT_EQ(session.row(question_row + 3), "");

    // A one-step design the second time: no rows, and the summary of an empty ladder.
    ASSERT_TRUE(enter_all(session, {"10", "100", "3", "1"}, second_run_row));
    // Lines of the whole session (scrolled off or not) that start with the question.
    auto count = [&](std::string_view question) {
        const auto lines = session.transcript();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.starts_with(on_screen(question));
        });
    };
    ASSERT_TRUE(session.wait_for([&] {
        return count(HARDCOPY_QUESTION) == 2 && session.reads_keys();
    })) << session.screen_text();
    const auto lines = session.transcript();
    const auto step_header = std::find(lines.rbegin(), lines.rend(), FIVE_STEP_SCREEN[8]);
    ASSERT_NE(step_header, lines.rend());
    const std::vector<std::string> expected_tail = {
        FIVE_STEP_SCREEN[8],
        "",
        "",
        std::string(ONE_STEP_OUTPUT_RESISTANCES[0]),
        std::string(ONE_STEP_OUTPUT_RESISTANCES[1]),
        std::string(ONE_STEP_OUTPUT_RESISTANCES[2]),
        "",
        on_screen(HARDCOPY_QUESTION),
    };
    const auto first = step_header.base() - 1;
    const auto available = std::min<std::ptrdiff_t>(
        lines.end() - first, static_cast<std::ptrdiff_t>(expected_tail.size()));
    EXPECT_EQ(std::vector<std::string>(first, first + available), expected_tail);

    session.send("n");
    ASSERT_TRUE(session.wait_for([&] {
        return count(ANOTHER_RUN_QUESTION) == 2 && session.reads_keys();
    })) << session.screen_text();
    session.send("n");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
    EXPECT_TRUE(settings_restored(session));
}

INSTANTIATE_TEST_SUITE_P(Keys, TerminalAnotherRunYes,
                         ::testing::Values(std::string("y"), std::string("Y")),
                         [](const auto& param_info) { return param_info.param; });

TEST(TerminalQuestions, CtrlCAtTheHardcopyQuestionIsANo) {
    PtySession session(attenuator_options());
    ASSERT_TRUE(at_hardcopy_question_of_five_steps(session));
    session.send("\x03");
    ASSERT_TRUE(waits_at(session, HARDCOPY_ROW_OF_FIVE_STEPS + 1, ANOTHER_RUN_QUESTION));
    EXPECT_EQ(session.row(HARDCOPY_ROW_OF_FIVE_STEPS), std::string(HARDCOPY_QUESTION) + "^C");
    EXPECT_TRUE(session.running());
    session.send("n");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
}

TEST(TerminalQuestions, CursorKeyIsOneSilentNoAndLeavesNothingForTheNextQuestion) {
    PtySession session(attenuator_options());
    ASSERT_TRUE(at_hardcopy_question_of_five_steps(session));
    session.send("\x1b[A");
    ASSERT_TRUE(waits_at(session, HARDCOPY_ROW_OF_FIVE_STEPS + 1, ANOTHER_RUN_QUESTION));
    EXPECT_EQ(session.row(HARDCOPY_ROW_OF_FIVE_STEPS), on_screen(HARDCOPY_QUESTION));
    // Were any of the sequence's bytes left over, this question would have taken one of
    // them as its answer and the program would be ending now.
    EXPECT_TRUE(session.running());
    session.send("n");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
    EXPECT_EQ(session.row(HARDCOPY_ROW_OF_FIVE_STEPS + 1), std::string(ANOTHER_RUN_QUESTION) + "n");
}

TEST(TerminalInterrupt, CtrlCDuringAnEntryEndsTheProgramBySigintAndRestoresTheTerminal) {
    PtySession session(attenuator_options());
    ASSERT_TRUE(enter_all(session, {"10", "100"}));
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW + 2 * PROMPT_SPACING, STEP_PROMPT));
    session.send("12");
    ASSERT_TRUE(
        row_shows(session, FIRST_PROMPT_ROW + 2 * PROMPT_SPACING, std::string(STEP_PROMPT) + "12"));
    session.send("\x03");
    ASSERT_TRUE(killed_by(session, SIGINT));
    EXPECT_TRUE(settings_restored(session));
}

TEST(TerminalInterrupt, CtrlCIsIgnoredWhenTheProgramStartsWithSigintIgnored) {
    PtyOptions options = attenuator_options();
    options.ignore_sigint = true;
    PtySession session(options);
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW, SOURCE_PROMPT));
    session.send("\x03");
    session.send("10\r");
    // Had Ctrl-C been taken as a character, the entry would read no number and be refused.
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW + PROMPT_SPACING, WIPER_PROMPT));
    EXPECT_EQ(session.row(FIRST_PROMPT_ROW), std::string(SOURCE_PROMPT) + "10");
    ASSERT_TRUE(enter_all(session, {"100", "3", "5"}, FIRST_PROMPT_ROW, 1));
    ASSERT_TRUE(waits_at(session, HARDCOPY_ROW_OF_FIVE_STEPS, HARDCOPY_QUESTION));
    session.send("n");
    ASSERT_TRUE(waits_at(session, HARDCOPY_ROW_OF_FIVE_STEPS + 1, ANOTHER_RUN_QUESTION));
    session.send("n");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
    EXPECT_TRUE(settings_restored(session));
}

// A script that runs the program: the interrupt key reaches the whole foreground group,
// so the script is broken off with the program instead of carrying on after it.
TEST(TerminalInterrupt, CtrlCDuringAnEntryAlsoEndsTheScriptThatRanTheProgram) {
    PtyOptions options;
    options.argv = {"/bin/bash", "-c", std::string("'") + ATTENUATOR_BINARY + "'; echo CONTINUED"};
    PtySession session(options);
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW, SOURCE_PROMPT));
    session.send("\x03");
    EXPECT_TRUE(killed_by(session, SIGINT));
    EXPECT_EQ(session.screen_text().find("CONTINUED"), std::string::npos) << session.screen_text();
    EXPECT_TRUE(settings_restored(session));
}

// Ctrl-Z is the terminal's own suspend: it stops the whole job, here the program and the
// cat behind it, and the shell takes over. After fg the prompt and the half-typed answer
// are shown again and typing goes on where it stopped.
TEST(TerminalJobControl, CtrlZDuringAnEntryStopsTheJobAndFgShowsTheAnswerAgain) {
    PtySession session(job_control_shell_options());
    ASSERT_TRUE(waits_at_cursor(session, "$ "));
    const std::string job = std::string(ATTENUATOR_BINARY) + " | cat";
    session.send(job + "\r");
    ASSERT_TRUE(waits_at_cursor(session, SOURCE_PROMPT));
    session.send("12");
    ASSERT_TRUE(waits_at_cursor(session, std::string(SOURCE_PROMPT) + "12"));

    session.send("\x1a");
    ASSERT_TRUE(session.wait_for("Stopped")) << session.screen_text();
    ASSERT_TRUE(waits_at_cursor(session, "$ "));
    session.send("fg\r");
    // The shell echoes the job's command as it continues it; the line follows below.
    ASSERT_TRUE(session.wait_for([&] {
        const int row = session.cursor().row;
        return row > 0 && session.row(row - 1) == job &&
               session.row(row) == std::string(SOURCE_PROMPT) + "12" &&
               session.cursor().column == width(SOURCE_PROMPT) + 2 && session.reads_keys();
    })) << session.screen_text();
    session.send("3\r");
    // The prompts come through cat while the echoes go straight to the terminal, so which
    // rows keep the answers is a race: only the cursor's row tells where the dialogue is.
    const std::vector<std::string> answers = {"100", "3", "5"};
    for (std::size_t index = 0; index < answers.size(); ++index) {
        ASSERT_TRUE(waits_at_cursor(session, ENTRY_PROMPTS[index + 1]));
        session.send(answers[index] + "\r");
    }
    ASSERT_TRUE(waits_at_cursor(session, HARDCOPY_QUESTION));
    const auto lines = session.transcript();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Source load =                123.0000 kOhm"),
              lines.end())
        << session.screen_text();
    session.send("n");
    ASSERT_TRUE(waits_at_cursor(session, ANOTHER_RUN_QUESTION));
    session.send("n");
    // The program ends the question's line, and the shell's prompt starts a line of its own.
    ASSERT_TRUE(waits_at_cursor(session, "$ "));
    EXPECT_EQ(session.row(session.cursor().row - 1), std::string(ANOTHER_RUN_QUESTION) + "n");
    session.send("exit\r");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
}

// A question of the dialogue where Ctrl-Z is typed, the key that answers it after fg, and
// what the program asks next when it took that answer.
struct SuspendedQuestion {
    const char* name;
    std::string_view question;
    std::string keys_before;  // the keys that lead from the hardcopy question to this one
    std::string answer;
    std::string answer_echo;
    std::string_view next;
    std::string closing_key;  // ends the program at the next question
};

void PrintTo(const SuspendedQuestion& question, std::ostream* out) {
    *out << question.name;
}

class TerminalQuestionJobControl : public ::testing::TestWithParam<SuspendedQuestion> {};

// At a question Ctrl-Z is the terminal's suspend as at an entry: it stops the whole job, the
// program and the cat behind it, instead of answering. After fg the question is asked again
// and its key answers it; Ctrl-C stays the question's no, even after the stop.
TEST_P(TerminalQuestionJobControl, CtrlZStopsTheJobAndFgAsksTheQuestionAgain) {
    const SuspendedQuestion& question = GetParam();
    PtySession session(job_control_shell_options());
    ASSERT_TRUE(waits_at_cursor(session, "$ "));
    const std::string job = std::string(ATTENUATOR_BINARY) + " | cat";
    session.send(job + "\r");
    for (std::size_t index = 0; index < FIVE_STEP_ANSWERS.size(); ++index) {
        ASSERT_TRUE(waits_at_cursor(session, ENTRY_PROMPTS[index]));
        session.send(FIVE_STEP_ANSWERS[index] + "\r");
    }
    ASSERT_TRUE(waits_at_cursor(session, HARDCOPY_QUESTION));
    if (!question.keys_before.empty()) {
        session.send(question.keys_before);
        ASSERT_TRUE(waits_at_cursor(session, question.question));
    }

    session.send("\x1a");
    const std::vector<pid_t> members = children_of(session.pid());
    ASSERT_EQ(members.size(), 2u) << "the job is the program and cat";
    ASSERT_TRUE(session.wait_for([&] {
        return std::all_of(members.begin(), members.end(),
                           [](pid_t member) { return process_state(member) == 'T'; });
    })) << session.screen_text();
    ASSERT_TRUE(session.wait_for("Stopped")) << session.screen_text();
    ASSERT_TRUE(waits_at_cursor(session, "$ "));
    const auto stopped_lines = session.transcript();
    EXPECT_EQ(std::count(stopped_lines.begin(), stopped_lines.end(), on_screen(question.question)),
              1)
        << "the question was answered by Ctrl-Z; screen:\n"
        << session.screen_text();

    session.send("fg\r");
    // The shell echoes the job's command as it continues it; the question follows below.
    ASSERT_TRUE(session.wait_for([&] {
        const CursorPosition at = session.cursor();
        return at.row > 0 && session.row(at.row - 1) == job &&
               session.row(at.row) == on_screen(question.question) &&
               at.column == width(question.question) && session.reads_keys();
    })) << session.screen_text();
    session.send(question.answer);
    ASSERT_TRUE(waits_at_cursor(session, question.next));
    const auto lines = session.transcript();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::string(question.question) + question.answer_echo),
              lines.end())
        << session.screen_text();
    EXPECT_TRUE(std::all_of(members.begin(), members.end(),
                            [](pid_t member) { return process_state(member) != 'T'; }));
    session.send(question.closing_key);
    ASSERT_TRUE(waits_at_cursor(session, "$ "));
    session.send("exit\r");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
}

INSTANTIATE_TEST_SUITE_P(Questions, TerminalQuestionJobControl,
                         ::testing::Values(SuspendedQuestion{"Hardcopy", HARDCOPY_QUESTION, "",
                                                             "\x03", "^C", ANOTHER_RUN_QUESTION,
                                                             "n"},
                                           SuspendedQuestion{"AnotherRun", ANOTHER_RUN_QUESTION,
                                                             "n", "y", "y", SOURCE_PROMPT, "\x04"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// With standard output a pipe the prompts reach the screen through another program, later
// than the program's own echoes: nothing may be erased then, or the answered rows vanish.
TEST(TerminalPipedOutput, AnsweredRowsStayOnTheScreen) {
    PtyOptions options;
    options.argv = {"/bin/bash", "-c", std::string("'") + ATTENUATOR_BINARY + "' | cat"};
    PtySession session(options);
    const std::vector<std::string> answers = {"10", "100", "3", "5"};
    for (std::size_t index = 0; index < answers.size(); ++index) {
        ASSERT_TRUE(waits_at_cursor(session, ENTRY_PROMPTS[index]));
        session.send(answers[index] + "\r");
    }
    ASSERT_TRUE(waits_at_cursor(session, HARDCOPY_QUESTION));
    const auto lines = session.transcript();
    for (std::size_t index = 0; index < answers.size(); ++index) {
        const std::string answered = on_screen(std::string(ENTRY_PROMPTS[index]) + answers[index]);
        EXPECT_NE(std::find(lines.begin(), lines.end(), answered), lines.end())
            << answered << "\n"
            << session.screen_text();
    }
    session.send("nn");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
}

// With the builder's options the sections stand below the summary, a blank line between,
// every line from the first column (each line break a new line at its start), and the
// question a blank line below them: the lines the same run writes into a pipe.
TEST(TerminalDialogue, TheBuildersOptionsShowTheirSectionsBelowTheSummary) {
    const std::vector<std::string> options = {"--series", "E24",      "--tolerance",
                                              "1",        "--trials", "1000"};
    // Every line of the sections fits a terminal of 80 columns: none wraps.
    PtyOptions pty = attenuator_options(80);
    pty.argv.insert(pty.argv.end(), options.begin(), options.end());
    PtySession session(pty);
    ASSERT_TRUE(enter_all(session, FIVE_STEP_ANSWERS));
    ASSERT_TRUE(waits_at_cursor(session, HARDCOPY_QUESTION));

    std::vector<std::string> argv = {ATTENUATOR_BINARY};
    argv.insert(argv.end(), options.begin(), options.end());
    const ProgramResult piped = run_program(argv, "10\n100\n3\n5\nn\nn\n");
    ASSERT_EQ(piped.exit_code(), EXIT_SUCCESS_STATUS);
    const std::string::size_type summary = piped.out.find("Delta att output resistance");
    const std::string::size_type question = piped.out.find(HARDCOPY_QUESTION);
    ASSERT_NE(summary, std::string::npos);
    ASSERT_NE(question, std::string::npos);
    std::vector<std::string> expected;
    std::string::size_type start = summary;
    for (std::string::size_type end; (end = piped.out.find('\n', start)) < question;
         start = end + 1) {
        expected.push_back(on_screen(piped.out.substr(start, end - start)));
    }
    expected.push_back(on_screen(HARDCOPY_QUESTION));
    ASSERT_GT(expected.size(), 30U);
    EXPECT_EQ(expected[1], "");
    EXPECT_EQ(expected[2], "Standard values: E24 series, ladder build");

    const std::vector<std::string> rows = session.transcript();
    const auto first = std::find(rows.begin(), rows.end(), expected.front());
    ASSERT_NE(first, rows.end()) << session.screen_text();
    const std::vector<std::string> shown(
        first, first + std::min<std::ptrdiff_t>(rows.end() - first,
                                                static_cast<std::ptrdiff_t>(expected.size())));
    EXPECT_EQ(shown, expected) << session.screen_text();
    session.send("nn");
    ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
    EXPECT_TRUE(settings_restored(session));
}

TEST(TerminalEndOfInput, CtrlDOnAnEmptyEntryEndsWithStatusOneAndAMessage) {
    PtySession session(attenuator_options());
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW, SOURCE_PROMPT));
    session.send("\x04");
    ASSERT_TRUE(exited_with(session, EXIT_INPUT_ENDED));
    EXPECT_TRUE(settings_restored(session));
    // The message is one line of text on the terminal (standard error), after the prompt.
    std::vector<std::string> message_lines;
    const std::string prompt_row = session.row(FIRST_PROMPT_ROW);
    if (prompt_row.size() > SOURCE_PROMPT.size()) {
        message_lines.push_back(prompt_row.substr(SOURCE_PROMPT.size()));
    }
    for (int row = FIRST_PROMPT_ROW + 1; row < session.rows(); ++row) {
        if (!session.row(row).empty()) {
            message_lines.push_back(session.row(row));
        }
    }
    EXPECT_EQ(message_lines.size(), 1u) << session.screen_text();
}

class TerminalSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminalSignal, WhileAnEntryWaitsEndsTheProgramAndRestoresTheTerminal) {
    PtySession session(attenuator_options());
    ASSERT_TRUE(waits_at(session, FIRST_PROMPT_ROW, SOURCE_PROMPT));
    session.send("4");
    ASSERT_TRUE(row_shows(session, FIRST_PROMPT_ROW, std::string(SOURCE_PROMPT) + "4"));
    ASSERT_EQ(::kill(session.pid(), GetParam()), 0);
    ASSERT_TRUE(killed_by(session, GetParam()));
    EXPECT_TRUE(settings_restored(session));
}

INSTANTIATE_TEST_SUITE_P(TerminationSignals, TerminalSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGUSR1, SIGALRM),
                         [](const auto& param_info) {
                             return std::string(sigabbrev_np(param_info.param));
                         });

// The bytes the 5-step dialogue writes to standard output when that is not the terminal:
// the prompts with their line breaks and the report, answers and key echoes excluded.
std::string five_step_transcript() {
    return concatenated({BANNER, SOURCE_PROMPT, "\n\n", WIPER_PROMPT, "\n\n", STEP_PROMPT, "\n\n",
                         COUNT_PROMPT, "\f\n\n", joined_lines(FIVE_STEP_REPORT_LINES), "\n\n",
                         HARDCOPY_QUESTION, "\n", ANOTHER_RUN_QUESTION});
}

TEST(TerminalRedirectedOutput, KeysEchoOnTheTerminalWhileTheFileGetsPromptsAndReport) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("terminal_test_" + std::to_string(::getpid()) + ".out");
    const std::string expected = five_step_transcript();
    PtyOptions options = attenuator_options();
    options.stdout_path = path.string();
    {
        PtySession session(options);
        // The program waits for a key once its file holds everything up to the question.
        auto waits_after = [&](std::string_view last) {
            const std::string upto = expected.substr(0, expected.find(last) + last.size());
            return session.wait_for(
                [&] { return read_file(path) == upto && session.reads_keys(); });
        };
        for (std::size_t index = 0; index < FIVE_STEP_ANSWERS.size(); ++index) {
            ASSERT_TRUE(waits_after(ENTRY_PROMPTS[index])) << "file:\n"
                                                           << read_file(path) << "\nscreen:\n"
                                                           << session.screen_text();
            session.send(FIVE_STEP_ANSWERS[index]);
            ASSERT_TRUE(row_shows(session, 0, FIVE_STEP_ANSWERS[index]));
            session.send("\r");
        }
        ASSERT_TRUE(waits_after(HARDCOPY_QUESTION)) << "file:\n" << read_file(path);
        session.send("n");
        ASSERT_TRUE(row_shows(session, 0, "n"));
        ASSERT_TRUE(waits_after(ANOTHER_RUN_QUESTION)) << "file:\n" << read_file(path);
        session.send("n");
        ASSERT_TRUE(exited_with(session, EXIT_SUCCESS_STATUS));
        EXPECT_EQ(session.screen_text().find("Enter"), std::string::npos);
        EXPECT_TRUE(settings_restored(session));
    }
    EXPECT_EQ(read_file(path), expected);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace attenuator::testing
