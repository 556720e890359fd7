// The program's dialogue and report texts as the tests expect them, written down here once
// and on their own (not taken from the program), and the forms a text takes on its way out:
// a pipe carries every byte, a screen hides trailing blanks, the printer gets CR LF.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace attenuator::testing {

// The banner, at the start of every run, and the four entries' prompts in their order.
inline constexpr std::string_view BANNER_TITLE = "Constant source load log attenuator";
inline constexpr std::string_view BANNER_CREDIT =
    "Resistor values for a stepped volume control that loads its source equally";
inline constexpr std::string_view SOURCE_PROMPT =
    "Enter source loading resistance in kOhm      :  ";
inline constexpr std::string_view WIPER_PROMPT =
    "Enter attenuator wiper load resistance in kOhm  :  ";
inline constexpr std::string_view STEP_PROMPT = "Enter attenuation per step in dB          :  ";
inline constexpr std::string_view COUNT_PROMPT = "Enter number of attenuator steps (max 64) :  ";
inline constexpr std::string_view ENTRY_PROMPTS[] = {SOURCE_PROMPT, WIPER_PROMPT, STEP_PROMPT,
                                                     COUNT_PROMPT};

// The two questions after the report.
inline constexpr std::string_view HARDCOPY_QUESTION = "Hardcopy output (y/n) ? ";
inline constexpr std::string_view ANOTHER_RUN_QUESTION = "Another run (y/n) ? ";

// The report's title and the heading of its table, on the screen and on paper alike.
inline constexpr std::string_view REPORT_TITLE = "Constant source load attenuator";
inline constexpr std::string_view COLUMN_HEADING =
    "Step        Att.(dB)        R1(kOhm)      R2(kOhm)        d-R1(kOhm)";

// The example runs: source load 10 kOhm, wiper load 100 kOhm, 3 dB per step, and 5 steps
// (or a single one, which has no rows). Their step line ends in a blank, which only a pipe
// or the printer shows.
inline constexpr std::string_view EXAMPLE_STEP_LINE = "Attenuation per step =         3.0000 dB ";
inline constexpr std::string_view FIVE_STEP_COUNT_LINE = "Number of steps =              5";
inline constexpr std::array<std::string_view, 4> FIVE_STEP_ROWS = {
    " 2          3.0000          2.9205         7.6188         2.9205",
    " 3          6.0000          4.9881         5.2763         2.0676",
    " 4          9.0000          6.4519         3.6787         1.4637",
    " 5         12.0000          7.4881         2.5766         1.0362",
};
inline constexpr std::array<std::string_view, 3> FIVE_STEP_OUTPUT_RESISTANCES = {
    "Max attenuator output resistance =   2.5000 kOhm",
    "Min attenuator output resistance =   1.8809 kOhm",
    "Delta att output resistance      =   0.6191 kOhm",
};
inline constexpr std::array<std::string_view, 3> ONE_STEP_OUTPUT_RESISTANCES = {
    "Max attenuator output resistance =   0.0000 kOhm",
    "Min attenuator output resistance =  90.9091 kOhm",
    "Delta att output resistance      = -90.9091 kOhm",
};

// The 5-step report on the screen or a pipe, line by line from its title to the last
// output resistance, as the program writes the lines.
inline constexpr std::array<std::string_view, 18> FIVE_STEP_REPORT_LINES = {
    REPORT_TITLE,
    "",
    "Source load =                 10.0000 kOhm",
    "Attenuator load resistance = 100.0000 kOhm",
    EXAMPLE_STEP_LINE,
    FIVE_STEP_COUNT_LINE,
    "",
    "",
    COLUMN_HEADING,
    "",
    FIVE_STEP_ROWS[0],
    FIVE_STEP_ROWS[1],
    FIVE_STEP_ROWS[2],
    FIVE_STEP_ROWS[3],
    "",
    FIVE_STEP_OUTPUT_RESISTANCES[0],
    FIVE_STEP_OUTPUT_RESISTANCES[1],
    FIVE_STEP_OUTPUT_RESISTANCES[2],
};

// The pieces one after the other.
inline std::string concatenated(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) {
        text += piece;
    }
    return text;
}

// The banner as the program writes it, blank lines around it included, before the first
// prompt.
inline const std::string BANNER = concatenated({"\n", BANNER_TITLE, "\n", BANNER_CREDIT, "\n\n"});

// The lines with a line feed between each two and none after the last, as the program
// writes a block of lines to a pipe.
template <typename Lines>
std::string joined_lines(const Lines& lines) {
    std::string text;
    bool first = true;
    for (const std::string_view line : lines) {
        if (!first) {
            text += '\n';
        }
        text += line;
        first = false;
    }
    return text;
}

// A line as a screen shows it: trailing blanks are not visible there.
inline std::string on_screen(std::string_view line) {
    return std::string(line.substr(0, line.find_last_not_of(' ') + 1));
}

// The text with every line feed turned into CR LF, as the printer gets its lines.
inline std::string with_crlf(std::string_view text) {
    std::string result;
    for (const char c : text) {
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

}  // namespace attenuator::testing
