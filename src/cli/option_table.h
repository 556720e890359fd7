// Every option of the command line, each defined once: its name, its value, where the help
// lists it and what it says there, and the words the completion offers for its value. The
// parser's table for getopt_long, the usage text and the bash completion are made from it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace attenuator::cli {

// In the table's order, which is also the order in which the values are read and refused.
enum class OptionId {
    help,
    version,
    source,
    load,
    db,
    steps,
    law,
    mute,
    stages,
    format,
    series,
    build,
    combine,
    slack,
    window,
    channels,
    level,
    parts,
    stock,
    stock_only,
    assignment,
    tolerance,
    trials,
    seed,
    threads,
    match,
};
// The number of options, up to the last of OptionId.
inline constexpr std::size_t OPTION_COUNT = static_cast<std::size_t>(OptionId::match) + 1;

// Where an option belongs: it says what the program does, or gives a design (the four
// values the design needs and how it is written), standard values or a tolerance analysis.
enum class OptionGroup { program, design, standard, tolerance };

struct OptionEntry {
    OptionId id;
    std::string_view name;  // without the dashes
    char letter;            // the short option, or 0
    // The placeholder of the value in the usage ("R"); empty for an option without value.
    std::string_view value_name;
    OptionGroup group;
    // Needed for a design (the four design values); the others may be left out.
    bool design_value;
    // What the usage says of it, its lines separated by line breaks, without indentation.
    std::string_view help;
    // The words the completion offers for the value; none for a value of the user's own.
    std::vector<std::string_view> (*words)();
    // Also taken without the design values: the dialogue then adds the option's section
    // behind every report.
    bool in_dialogue = false;
    // The value names a file, which the completion offers.
    bool names_file = false;
    // The synopsis shows it as the alternative to its group's first option, which it stands
    // in for.
    bool replaces_first = false;

    bool takes_value() const { return !value_name.empty(); }
};

// Every option, in the order of OptionId.
std::span<const OptionEntry> option_table();

const OptionEntry& option_entry(OptionId id);

// "--source".
std::string option_name(OptionId id);

// The options needed for a design, in the table's order.
std::vector<OptionId> design_value_options();

// "a", "a or b", "a, b and c": the items in order, the last two joined by `last`.
std::string listed(const std::vector<std::string_view>& items, std::string_view last);

// "--a", "--a or --b", "--a, --b and --c", as listed writes them.
std::string options_listed(std::span<const OptionId> options, std::string_view last);

// "--source R": the option's name, and its value's placeholder if it takes one.
std::string name_with_value(const OptionEntry& entry);

}  // namespace attenuator::cli
