#include "cli/usage_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/option_table.h"
#include "entry/parameter_ranges.h"
#include "ladder/attenuator_design.h"

namespace attenuator::cli {
namespace {

constexpr std::string_view PROGRAM_INDENT = "       attenuator ";

// Each group of options under its heading, the help of an option from the column given,
// and what follows the rows before the next group.
struct GroupText {
    OptionGroup group;
    std::string_view heading;
    std::size_t column;
    std::string_view after;
};

constexpr GroupText GROUPS[] = {
    {OptionGroup::design,
     "With the four design options it designs at once, asks nothing, reads no input:\n", 17,
     "Resistances as they are written on schematics: 470, 470R, 4R7, 4k7, 4.7k, 10K,\n"
     "2M2, or with an exponent, 1e4 (no multiplier then). A value is the whole\n"
     "argument. Words (report, E24, ladder) may be written in any letter case.\n"},
    {OptionGroup::standard, "Standard values (IEC 60063), with a design or in the dialogue:\n", 17,
     ""},
    {OptionGroup::tolerance, "Tolerance, with a design or in the dialogue:\n", 17, ""},
    {OptionGroup::program, "Options:\n", 15, ""},
};

// The dialogue's limits, as the text states them.
static_assert(RESISTANCE_BOUND == 1000.0 && STEP_DB_BOUND == 20.0 && MAX_STEPS == 64);

constexpr std::string_view ABOUT =
    "Designs a constant source load logarithmic step attenuator: a stepped volume\n"
    "control that loads its source equally at every position while the attenuation\n"
    "grows by equal decibel steps.\n"
    "\n"
    "Without arguments it asks four values, one per line:\n"
    "  source loading resistance    above 0 and below 1000 kOhm\n"
    "  wiper load resistance        above 0 and below 1000 kOhm\n"
    "  attenuation per step         above 0 and below 20 dB\n"
    "  number of steps              1 to 64\n"
    "and asks again until an answer is in range. It then prints, for every step,\n"
    "the attenuation, the series resistor R1, the shunt resistor R2 and the change\n"
    "of R1, and the largest and smallest output resistance the wiper load sees.\n"
    "Answers may be typed or come from a pipe or file (one line each; a question\n"
    "takes the first character of its line, y or Y for yes). On request the report\n"
    "is printed on the default printer through the print spooler (lp). Given only\n"
    "standard-value and tolerance options (not --parts, nor --build relay), it\n"
    "asks the same and adds their sections behind every report, on the screen and\n"
    "on paper.\n";

constexpr std::string_view CLOSING =
    "A long option may be shortened to a beginning that no other option has\n"
    "(--tol for --tolerance). Such abbreviations are no stable interface: a new\n"
    "option can make one ambiguous, so scripts should write options in full.\n"
    "\n"
    "Exit status:\n"
    "  0  the user answered no to another run, or the design was written\n"
    "  1  the input ended before all four values were given\n"
    "  2  an argument was not understood or a design cannot be built\n"
    "  3  a floating-point fault: the design divides by zero\n"
    "  4  standard output could not be written (a closed pipe ends quietly, by\n"
    "     SIGPIPE, as with other tools)\n"
    "  5  standard input could not be read\n"
    "  6  not enough memory for the design (fewer --trials need less)\n"
    "\n"
    "See attenuator(1) for the report's columns, the limits and examples.\n";

// "--source R", "-h, --help".
std::string option_label(const OptionEntry& entry) {
    std::string label;
    if (entry.letter != 0) {
        label.append("-").append(1, entry.letter).append(", ");
    }
    return label.append(name_with_value(entry));
}

// "  --source R     source loading ...", its further lines indented to the column.
void append_row(std::string& text, const OptionEntry& entry, std::size_t column) {
    const std::string label = "  " + option_label(entry);
    text.append(label).append(column > label.size() ? column - label.size() : 1, ' ');
    for (const char c : entry.help) {
        text.push_back(c);
        if (c == '\n') {
            text.append(column, ' ');
        }
    }
    text.push_back('\n');
}

// The synopsis: the program's own options as alternatives, then a design: the options it
// needs, the others in brackets, each further group in brackets of its own led by its first
// option, which the others go with.
std::string synopsis() {
    std::string program = "Usage: attenuator [";
    std::string design(PROGRAM_INDENT);
    // The law's form: --law in place of --db and --steps, the rest as in the first.
    std::string law(PROGRAM_INDENT);
    // The relay build's own form: --stages in place of --steps, its format with the standard
    // values, which go without --build there, then the tolerance as in the other form.
    std::string relay(PROGRAM_INDENT);
    std::vector<std::string> groups[2];
    // The dialogue's form: the options it takes, in their groups.
    std::vector<std::string> dialogue_groups[2];
    std::vector<std::string> relay_options;
    for (const OptionEntry& entry : option_table()) {
        const std::string label = name_with_value(entry);
        switch (entry.group) {
            case OptionGroup::program:
                if (program.back() != '[') {
                    program.append(" | ");
                }
                if (entry.letter != 0) {
                    program.append("-").append(1, entry.letter).append(" | ");
                }
                program.append(label);
                break;
            case OptionGroup::design:
                if (entry.id == OptionId::stages || entry.id == OptionId::law) {
                    break;
                }
                design.append(entry.design_value ? label : "[" + label + "]").append(" ");
                if (entry.id == OptionId::steps) {
                    law.append(name_with_value(option_entry(OptionId::law))).append(" ");
                } else if (entry.id != OptionId::db) {
                    law.append(entry.design_value ? label : "[" + label + "]").append(" ");
                }
                if (entry.design_value) {
                    relay
                        .append(entry.id == OptionId::steps
                                    ? "--build relay " +
                                          name_with_value(option_entry(OptionId::stages))
                                    : label)
                        .append(" ");
                } else {
                    relay_options.push_back("[" + label + "]");
                }
                break;
            case OptionGroup::standard:
            case OptionGroup::tolerance: {
                std::vector<std::string>& items =
                    groups[entry.group == OptionGroup::standard ? 0 : 1];
                if (entry.replaces_first && !items.empty()) {
                    // The group's first option, wherever the forms have it, gets its
                    // alternative: "[--series S | --stock-only".
                    const std::string first = items.front();
                    for (std::vector<std::string>* form :
                         {&items, &relay_options, &dialogue_groups[0], &dialogue_groups[1]}) {
                        std::replace(form->begin(), form->end(), first, first + " | " + label);
                    }
                    break;
                }
                items.push_back(items.empty() ? "[" + label : "[" + label + "]");
                if (entry.group == OptionGroup::standard && entry.id != OptionId::build) {
                    relay_options.push_back(items.back());
                }
                if (entry.in_dialogue) {
                    dialogue_groups[entry.group == OptionGroup::standard ? 0 : 1].push_back(
                        items.back());
                }
                break;
            }
        }
    }
    design.pop_back();
    law.pop_back();
    std::string text = program + "]\n";
    // A group too long for its line goes on below its opening bracket; items that open no
    // group of their own (first) go on at the group's indent.
    constexpr std::size_t WIDTH = 79;
    const std::string indent(PROGRAM_INDENT.size(), ' ');
    const auto wrap = [&](const std::vector<std::string>& items, std::size_t first) {
        std::string line = indent;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const bool last = i + 1 == items.size();
            if (i > first && line.size() + 1 + items[i].size() + (last ? 1 : 0) > WIDTH) {
                text.append(line).append("\n");
                line = indent + " ";
            } else if (i > 0) {
                line.append(" ");
            }
            line.append(items[i]);
        }
        text.append(line).append("]\n");
    };
    // The dialogue: the program's name alone, its options below.
    text.append(PROGRAM_INDENT.substr(0, PROGRAM_INDENT.size() - 1)).append("\n");
    wrap(dialogue_groups[0], 0);
    wrap(dialogue_groups[1], 0);
    for (const std::string& form : {design, law}) {
        text.append(form).append("\n");
        for (const std::vector<std::string>& items : groups) {
            wrap(items, 0);
        }
    }
    relay.pop_back();
    text.append(relay).append("\n");
    wrap(relay_options, 1);
    wrap(groups[1], 0);
    return text;
}

std::string make_usage_text() {
    std::string text = synopsis();
    text.append("\n").append(ABOUT).append("\n");
    for (const GroupText& group : GROUPS) {
        text.append(group.heading);
        for (const OptionEntry& entry : option_table()) {
            if (entry.group == group.group) {
                append_row(text, entry, group.column);
            }
        }
        text.append(group.after).append("\n");
    }
    return text.append(CLOSING);
}

}  // namespace

std::string_view usage_text() {
    static const std::string text = make_usage_text();
    return text;
}

}  // namespace attenuator::cli
