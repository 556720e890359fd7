// The whole program on pipes: every byte of standard output, standard error and the exit
// status, as a script that feeds it answers sees them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "program_run.h"

namespace attenuator {
namespace {

using testing::EXIT_INPUT_ENDED;
using testing::EXIT_OUTPUT_FAILED;
using testing::ProgramResult;
using testing::run_program;

using testing::ANOTHER_RUN_QUESTION;
using testing::BANNER;
using testing::BANNER_TITLE;
using testing::COLUMN_HEADING;
using testing::concatenated;
using testing::COUNT_PROMPT;
using testing::ENTRY_PROMPTS;
using testing::HARDCOPY_QUESTION;
using testing::joined_lines;
using testing::SOURCE_PROMPT;
using testing::STEP_PROMPT;
using testing::WIPER_PROMPT;

// A pipe carries no echo of the typed answers, so the line breaks between prompts are the
// program's own output. That is why the two questions follow each other here with a single break
// and no "n" in between.
const std::string Q1 = concatenated({"\n\n", HARDCOPY_QUESTION});
const std::string Q2 = concatenated({"\n", ANOTHER_RUN_QUESTION});

// The entry of 10, 100, 3, 5 with each prompt shown once.
const std::string FIVE_STEP_ENTRY = concatenated(
    {BANNER, SOURCE_PROMPT, "\n\n", WIPER_PROMPT, "\n\n", STEP_PROMPT, "\n\n", COUNT_PROMPT});

// The report after the form feed that clears a screen.
const std::string FIVE_STEP_REPORT =
    concatenated({"\f\n\n", joined_lines(testing::FIVE_STEP_REPORT_LINES)});

// The input is one string holding the whole dialogue: source, wiper, step, count, then the
// hardcopy and another-run answers, each closed by a line break.
ProgramResult run(const std::string& input) {
    return run_program({ATTENUATOR_BINARY}, input);
}

// Overlapping hits count, because the search resumes one character after the last hit: "aa" is
// found twice in "aaa". The loop ends when find returns npos.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(Transcript, FiveStepExampleByteForByte) {
    const ProgramResult result = run("10\n100\n3\n5\nn\nn\n");
    EXPECT_EQ(result.out, FIVE_STEP_ENTRY + FIVE_STEP_REPORT + Q1 + Q2);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code(), 0);
}

// Puts one refused answer ahead of the good one at a single question and compares the whole
// output, so a refused line must neither print a message nor spill over into the next question.
TEST(Transcript, RefusedAnswersRepeatJustThePrompt) {
    // "1000" and "1e3" lie just past the 999.999 that AcceptedEdgeAnswers takes. "0x10" would be
    // an acceptable 16 if hexadecimal were read.
    const std::vector<std::string> refused_reals = {
        "", "   ", "0", "-5", "1000", "1e3", "1e999", "1e-307", "inf", "0x10", ".", "- 5"};
    // The large values would slip through if the number were narrowed before its range is checked:
    // in 16 bits 65600 and -65472 both become 64 and 65537 becomes 1, while 4294967360 is 2^32 +
    // 64 and becomes 64 in 32 bits.
    const std::vector<std::string> refused_counts = {
        "", "   ", "0", "-5", "65", "65600", "65537", "-65472", "65536", "4294967360", "inf"};
    const std::string good[] = {"10", "100", "3", "5"};
    for (int question = 0; question < 4; ++question) {
        std::vector<std::string> refused = question == 3 ? refused_counts : refused_reals;
        // A step has a tighter upper limit than the two resistances, so 20 joins the list for that
        // question alone; 19.999 is still accepted.
        if (question == 2) {
            refused.push_back("20");
        }
        for (const std::string& answer : refused) {
            std::string input;
            std::string expected = BANNER;
            for (int q = 0; q < 4; ++q) {
                // For "0" at the first question this gives the banner, the source prompt twice in
                // a row, then the blank lines: a refusal repeats the prompt with no line break
                // before it.
                if (q == question) {
                    input += answer + "\n";
                    expected += ENTRY_PROMPTS[q];
                }
                input += good[q] + "\n";
                expected += ENTRY_PROMPTS[q];
                // The count prompt gets no blank lines after it, since the report follows at once
                // with its form feed.
                expected += q < 3 ? "\n\n" : "";
            }
            const ProgramResult result = run(input + "n\nn\n");
            EXPECT_EQ(result.out, expected + FIVE_STEP_REPORT + Q1 + Q2)
                << "answer \"" << answer << "\" at question " << question + 1;
            EXPECT_EQ(result.exit_code(), 0);
        }
    }
}

// Reading stops at the first character that cannot continue the number: "4,7" gives 4 and "6 4"
// gives 6. An exponent counts in a real, so "1E1" is 10, but not in the step count, where "1e2" is
// 1.
TEST(Transcript, AcceptedEdgeAnswers) {
    // Each line reads as the value the run then reports in its header.
    const struct {
        const char* input;
        // Where the text ends in a blank or a line break, that character pins the end of the
        // value, so a longer number cannot match.
        const char* header_line;
    } cases[] = {
        {"   4.7kOhm\n100\n3\n5\nn\nn\n", "Source load =                  4.7000 kOhm"},
        {"999.999\n100\n3\n5\nn\nn\n", "Source load =                999.9990 kOhm"},
        {"0.0001\n100\n3\n5\nn\nn\n", "Source load =                  0.0001 kOhm"},
        {"4,7\n100\n3\n5\nn\nn\n", "Source load =                  4.0000 kOhm"},
        {"10\n100\n19.999\n2\nn\nn\n", "Attenuation per step =        19.9990 dB "},
        {"10\n100\n1E1\n2\nn\nn\n", "Attenuation per step =        10.0000 dB "},
        {"10\n100\n3\n64.9\nn\nn\n", "Number of steps =             64\n"},
        {"10\n100\n3\n6 4\nn\nn\n", "Number of steps =              6\n"},
        {"10\n100\n3\n+8\nn\nn\n", "Number of steps =              8\n"},
        {"10\n100\n3\n1e2\nn\nn\n", "Number of steps =              1\n"},
    };
    for (const auto& c : cases) {
        const ProgramResult result = run(c.input);
        EXPECT_NE(result.out.find(c.header_line), std::string::npos) << c.input;
        EXPECT_EQ(result.exit_code(), 0) << c.input;
    }
}

// Heading, resistances and hardcopy question are searched for as one piece, so a stray row between
// them would fail the test.
TEST(Transcript, OneStepHasNoRows) {
    const ProgramResult result = run("10\n100\n3\n1\nn\nn\n");
    EXPECT_NE(
        result.out.find(concatenated(
            {COLUMN_HEADING, "\n\n\n", joined_lines(testing::ONE_STEP_OUTPUT_RESISTANCES), Q1})),
        std::string::npos)
        << result.out;
    EXPECT_EQ(result.exit_code(), 0);
}

TEST(Transcript, SixtyFourSteps) {
    const ProgramResult result = run("10\n100\n1\n64\nn\nn\n");
    // The count spans the whole output, so any other line starting with a blank would raise it
    // too.
    EXPECT_EQ(count_of(result.out, "\n "), 8u);  // rows 2 ... 9 begin with a blank
    // The last row checks the sums: 63 steps of 1 dB above the first give 63.0000, and 2.5000 -
    // 0.0071 gives the delta of 2.4929.
    EXPECT_NE(result.out.find("\n64         63.0000          9.9929         0.0071         0.0009"
                              "\n\nMax attenuator output resistance =   2.5000 kOhm"
                              "\nMin attenuator output resistance =   0.0071 kOhm"
                              "\nDelta att output resistance      =   2.4929 kOhm"),
              std::string::npos)
        << result.out;
    for (int n = 2; n <= 64; ++n) {
        // Row numbers are right-aligned to two places, so a single digit gets one blank in front.
        std::string number(n < 10 ? 1 : 0, ' ');
        number += std::to_string(n) + "        ";
        EXPECT_NE(result.out.find("\n" + number), std::string::npos) << "row " << n;
    }
    EXPECT_EQ(result.exit_code(), 0);
}

// Exact equality of the two halves shows that nothing from the first run carries over into the
// second.
TEST(Transcript, TwoRunsInARow) {
    const ProgramResult result = run("10\n100\n3\n5\nn\ny\n10\n100\n3\n5\nn\nn\n");
    const std::string one_run = FIVE_STEP_ENTRY + FIVE_STEP_REPORT + Q1 + Q2;
    EXPECT_EQ(result.out, one_run + one_run);
    EXPECT_EQ(result.exit_code(), 0);
}

// A leading blank is itself the first character, so " y" means no, as does an empty line.
TEST(Transcript, QuestionsTakeTheFirstCharacterOfTheirLine) {
    const struct {
        const char* answer;
        bool yes;
    } cases[] = {{"y", true},  {"Y", true}, {"yes", true}, {"Yx", true},
                 {"n", false}, {"", false}, {" y", false}, {"ny", false}};
    for (const auto& c : cases) {
        // A yes to another run starts a second entry, which here meets the end of input.
        const ProgramResult result = run(std::string("10\n100\n3\n5\nn\n") + c.answer + "\n");
        EXPECT_EQ(count_of(result.out, std::string(BANNER_TITLE)), c.yes ? 2u : 1u)
            << "answer \"" << c.answer << "\"";
        // A yes ends with status 1 because the second entry finds no answers; a no ends normally.
        EXPECT_EQ(result.exit_code(), c.yes ? 1 : 0) << "answer \"" << c.answer << "\"";
    }
}

TEST(Transcript, AnAnswerKeepsItsFirstSeventeenCharacters) {
    // 18 characters whose last digit would make the value positive: cut, it reads as zero
    // and is refused; the dropped digit does not become the next answer.
    const ProgramResult result = run("0.0000000000000001\n10\n100\n3\n5\nn\nn\n");
    // The banner is cut from the expected entry because it is printed once, while the source
    // prompt appears twice.
    EXPECT_EQ(result.out, BANNER + std::string(SOURCE_PROMPT) +
                              FIVE_STEP_ENTRY.substr(BANNER.size()) + FIVE_STEP_REPORT + Q1 + Q2);
}

// The report needs all four values, so output stops right after the unanswered step prompt, and
// the message goes to standard error.
TEST(Transcript, EndOfInputDuringEntryEndsTheProgram) {
    const ProgramResult result = run("10\n100\n");
    EXPECT_EQ(result.out,
              concatenated({BANNER, SOURCE_PROMPT, "\n\n", WIPER_PROMPT, "\n\n", STEP_PROMPT}));
    EXPECT_EQ(result.err, "attenuator: input ended before the design was complete\n");
    EXPECT_EQ(result.exit_code(), EXIT_INPUT_ENDED);
}

TEST(Transcript, EndOfInputWithoutALineBreakStillGivesTheLine) {
    const ProgramResult result = run("10\n100\n3\n5");
    EXPECT_EQ(result.out, FIVE_STEP_ENTRY + FIVE_STEP_REPORT + Q1 + Q2);
    EXPECT_EQ(result.exit_code(), 0);  // the questions meet the end of input: no, no
}

// On Linux, writes to /dev/full fail for lack of space. The exec replaces the shell, so the status
// seen is the program's own.
TEST(Transcript, AFullDiskIsNoSuccess) {
    const ProgramResult result = run_program(
        {"/bin/sh", "-c", "exec \"$0\" > /dev/full", ATTENUATOR_BINARY}, "10\n100\n3\n5\nn\nn\n");
    EXPECT_EQ(result.exit_code(), EXIT_OUTPUT_FAILED);
    EXPECT_NE(result.err.find("cannot write standard output"), std::string::npos) << result.err;
}

TEST(CommandLine, HelpVersionAndUnknownArguments) {
    const ProgramResult help = run_program({ATTENUATOR_BINARY, "--help"});
    EXPECT_EQ(help.exit_code(), 0);
    std::ifstream help_file(HELP_TEXT_FILE, std::ios::binary);
    const std::string expected_help{std::istreambuf_iterator<char>(help_file), {}};
    // An unopened file would read as empty text, so the test stops here instead of comparing
    // against nothing.
    ASSERT_FALSE(expected_help.empty()) << "cannot read " << HELP_TEXT_FILE;
    EXPECT_EQ(help.out, expected_help);
    EXPECT_EQ(run_program({ATTENUATOR_BINARY, "-h"}).out, help.out);

    const ProgramResult version = run_program({ATTENUATOR_BINARY, "--version"});
    EXPECT_EQ(version.exit_code(), 0);
    // The version macro must be a string literal, as it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(version.out, "attenuator " ATTENUATOR_VERSION "\n");

    // Input is supplied, yet standard output stays empty: the argument is rejected before the
    // banner or any prompt.
    const ProgramResult bad = run_program({ATTENUATOR_BINARY, "--frobnicate"}, "10\n");
    EXPECT_EQ(bad.exit_code(), 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "attenuator: unknown argument '--frobnicate' (see 'attenuator --help')\n");
}

}  // namespace
}  // namespace attenuator
