/*
 * Holds the one table that describes the command line's options, and the helpers that look up its
 * rows and turn them into text. A row is found by using its OptionId as the index, which a
 * compile-time check of the order makes valid. The help texts quote limits and defaults as plain
 * digits, so static assertions tie those digits to the constants and stop the build when the two
 * part. Word lists are stored as function pointers and built anew at each call. The table is
 * constant, so the lookups share no changing state and need no order of calls.
 */
#include "cli/option_table.h"

#include <array>
#include <cstddef>

#include "cli/option_limits.h"
#include "cli/step_law_text.h"
#include "command_design/design_request.h"
#include "entry/parameter_ranges.h"
#include "exit_status.h"
#include "ladder/attenuator_design.h"
#include "matching/buy_estimate.h"
#include "standard/series.h"
#include "topology/topologies.h"

namespace attenuator::cli {
namespace {

// The names of every value of a word option, in the order the help lists them.
template <typename Value, std::size_t COUNT>
std::vector<std::string_view> names_of(const Value (&values)[COUNT],
                                       std::string_view (*name)(Value)) {
    // The array comes in by reference, so COUNT is deduced and a value added to the array is
    // picked up here. The views own no text: what name returns must point at storage that outlives
    // the list.
    std::vector<std::string_view> names;
    for (const Value value : values) {
        names.push_back(name(value));
    }
    return names;
}

// A plain function without arguments, so that its address can stand in a constexpr row; the names
// are fetched only when a caller asks for them.
std::vector<std::string_view> format_words() {
    return names_of(command_design::ALL_FORMATS, command_design::format_name);
}

std::vector<std::string_view> series_words() {
    return names_of(standard::ALL_SERIES, standard::series_name);
}

// A topology carries its name as a member instead of having a naming function, so names_of does
// not fit and the loop is written out.
std::vector<std::string_view> build_words() {
    std::vector<std::string_view> names;
    for (const topology::Topology& topology : topology::TOPOLOGIES) {
        names.push_back(topology.name);
    }
    return names;
}

// The figures these texts state are the program's limits and defaults.
static_assert(RESISTANCE_LOWEST_OHM == 1.0 && RESISTANCE_HIGHEST_OHM == 10e6);
// Quoted by --series as 1 ohm to 10M; the assertion before it covers the same figures in --source
// and --load.
static_assert(standard::LOWEST_VALUE == 1.0 && standard::HIGHEST_VALUE == 10e6);
// The 64 is quoted three times, in --steps, --law and --mute, so a new MAX_STEPS means editing all
// three texts. For --db the lower end is included and the 20 is not.
static_assert(STEP_DB_BOUND == 20.0 && STEP_DB_LOWEST == 1e-300 && MAX_STEPS == 64);
// Quoted by --law, where each position must stay below this figure.
static_assert(LAW_DB_BOUND == 1260.0);
// Quoted by --stages. With N stages there are 2^N codes: 3 stages at D = 1 dB attenuate 1, 2 and 4
// dB, and their sums give the codes 0 to 7 dB.
static_assert(topology::RELAY_STAGES_MIN == 2 && topology::RELAY_STAGES_MAX == 8);
// Quoted by --tolerance as the highest percentage, itself allowed.
static_assert(tolerance::MAX_TOLERANCE_PERCENT == 20.0);
// The ends quoted by --trials and the upper end quoted by --threads.
static_assert(TRIALS_MIN == 100 && TRIALS_MAX == 10000000 && THREADS_MAX == 1024);
// The defaults quoted by --trials and --seed.
static_assert(command_design::DEFAULT_TRIALS == 100000 && command_design::DEFAULT_SEED == 1);
// Quoted by --slack, both as its default and as the top of its range.
static_assert(standard::DEFAULT_SLACK_DB == 0.05 && SLACK_DB_HIGHEST == 20.0);
// The 1% of the source load that --combine names as the gain a pair must exceed.
static_assert(standard::PAIR_MARGIN_PERCENT == 1.0);
// Quoted by --match: 95% of 200 simulated stocks, and at most 10 dB.
static_assert(matching::BUY_STOCKS == 200 && matching::BUY_CONFIDENCE_PERCENT == 95 &&
              matching::MATCH_DB_MAX == 10.0);
// Quoted by --level as 2V, 1mV and 1000V. The comparison of doubles is exact, which works for the
// lowest level because both sides are the literal 1e-3.
static_assert(command_design::DEFAULT_LEVEL_V == 2.0 && LEVEL_LOWEST_V == 1e-3 &&
              LEVEL_HIGHEST_V == 1000.0);
// The help of --stock-only names this exit status by its number.
static_assert(EXIT_STATUS_STOCK_SHORT == 7);
// The defaults that --window gives for the builds, and the upper end of its range.
static_assert(topology::LADDER_WINDOW == 2 && topology::STRING_WINDOW == 1 && WINDOW_MAX == 10);

// The position of a row matters: it must equal the number of its OptionId, so a new option goes in
// at the same place here as in the enumeration. Fields left off the end of a row take their
// defaults, which is why many rows stop at the word list. A text that quotes a limit or a default
// needs its figure among the assertions above.
constexpr std::array<OptionEntry, OPTION_COUNT> TABLE = {{
    {OptionId::help, "help", 'h', "", OptionGroup::program, false, "print this help and exit",
     nullptr},
    {OptionId::version, "version", 0, "", OptionGroup::program, false, "print the version and exit",
     nullptr},
    {OptionId::source, "source", 0, "R", OptionGroup::design, true,
     "source loading resistance in ohms, 1 to 10M", nullptr},
    {OptionId::load, "load", 0, "R", OptionGroup::design, true,
     "wiper load resistance in ohms, 1 to 10M; it must be above the\n"
     "source times 10^(-D/20), or R2 is not positive",
     nullptr},
    {OptionId::db, "db", 0, "D", OptionGroup::design, true,
     "attenuation per step in dB (3, 1.5, 0.5dB), 1e-300 or more and\n"
     "below 20",
     nullptr},
    {OptionId::steps, "steps", 0, "N", OptionGroup::design, true,
     "number of switch positions, 1 to 64", nullptr},
    {OptionId::law, "law", 0, "LIST", OptionGroup::design, false,
     "in place of --db and --steps: the attenuation of every\n"
     "position in dB, comma-separated and rising from the first\n"
     "(which may be 0), a range of equal steps as FROM:STEP:TO\n"
     "(0:2:34,38,42,46,50,60); each below 1260, at most 64\n"
     "positions; mute as the last entry is --mute",
     nullptr},
    {OptionId::mute, "mute", 0, "", OptionGroup::design, false,
     "a mute position behind the last, one of the 64: R1 is the\n"
     "source load and the output is tied to ground, so it passes\n"
     "nothing and still loads the source equally (the string\n"
     "build's string ends on a contact tied to ground; the relay\n"
     "build has one more relay, which ties the output to ground)",
     nullptr},
    {OptionId::stages, "stages", 0, "N", OptionGroup::design, false,
     "with --build relay, in place of --steps: N relay stages, 2 to\n"
     "8, stage k attenuating 2^(k-1) x D, so that the 2^N codes\n"
     "step by D from 0 dB",
     nullptr},
    {OptionId::format, "format", 0, "F", OptionGroup::design, false,
     "report (the printed report's text, the default), csv (RFC\n"
     "4180, one row per position, ohms), json, or svg (a picture\n"
     "of the attenuation, step error and input resistance)",
     format_words},
    {OptionId::series, "series", 0, "S", OptionGroup::standard, false,
     "choose the resistors from E6, E12, E24, E48, E96 or E192\n"
     "(1 ohm to 10M), show what they really do and the parts list",
     series_words, true},
    {OptionId::build, "build", 0, "B", OptionGroup::standard, false,
     "ladder (a two-deck switch, each position its own R1 and R2;\n"
     "the default), string (one string of series resistors\n"
     "between the contacts, each position its own R2) or relay\n"
     "(--stages stages of a series and a shunt resistor, each\n"
     "switched in or out by a relay, and a termination; designs on\n"
     "its own, its load at least the source)",
     build_words, true},
    {OptionId::combine, "combine", 0, "", OptionGroup::standard, false,
     "let any resistor be two values in series or in parallel; a\n"
     "pair only where no single value comes within the slack or it\n"
     "lowers the input error by more than 1% of the source load",
     nullptr, true},
    {OptionId::slack, "slack", 0, "D", OptionGroup::standard, false,
     "the choice's trade in dB (0.05, the default; 0 to 20): of the\n"
     "choices within D of the smallest attenuation error (in the\n"
     "string build the worst position's, in the relay build the\n"
     "worst code's), the one whose input resistance is nearest the\n"
     "source load; 0 for attenuation first",
     nullptr, true},
    {OptionId::window, "window", 0, "N", OptionGroup::standard, false,
     "the candidates, 1 to 10: N series values on each side of each\n"
     "ideal value in the ladder and relay builds (2, the default),\n"
     "each R1 within N series steps of its ideal in the string\n"
     "build (1)",
     nullptr, true},
    {OptionId::channels, "channels", 0, "N", OptionGroup::standard, false,
     "the parts list for N channels (1, the default; 2 for stereo)", nullptr, true},
    {OptionId::level, "level", 0, "V", OptionGroup::standard, false,
     "the signal across the input in volts rms, for the power each\n"
     "resistor of the parts list takes (2V, the default; 775mV; 1mV\n"
     "to 1000V)",
     nullptr, true},
    {OptionId::parts, "parts", 0, "", OptionGroup::standard, false,
     "with --format csv: the parts list instead of the positions", nullptr},
    {OptionId::stock, "stock", 0, "FILE", OptionGroup::standard, false,
     "the resistors on hand, a CSV file whose first line names its\n"
     "columns: value_ohm (as marked: 4k7), then count (pieces) or\n"
     "measured_ohm (one measured piece), and optionally label.\n"
     "The parts list takes its pieces from it for all the channels\n"
     "and says how many of each value are still to buy",
     nullptr, true, true},
    {OptionId::stock_only, "stock-only", 0, "", OptionGroup::standard, false,
     "with --stock, in place of --series: choose only from the\n"
     "values the stock has (standard values or not); exit status 7\n"
     "where it has too few pieces of them for the design",
     nullptr, true, false, true},
    {OptionId::assignment, "assignment", 0, "", OptionGroup::standard, false,
     "with --stock and --format csv: where each piece goes, one row\n"
     "per channel and position, in place of the positions. A\n"
     "stock's measured pieces go where the channels match best",
     nullptr},
    {OptionId::tolerance, "tolerance", 0, "P", OptionGroup::tolerance, false,
     "every resistor within +-P percent (1, 0.1, 1%; above 0, at\n"
     "most 20): the chosen values with --series or --stock-only,\n"
     "else the ideal values. Gives the exact worst case and, of\n"
     "random builds, the 99% interval of the attenuation and of the\n"
     "input resistance and the 99th percentile of the difference\n"
     "between two channels. Each resistor is drawn uniformly\n"
     "within its band: a maker guarantees the band, not the shape\n"
     "inside it.",
     nullptr, true},
    {OptionId::trials, "trials", 0, "N", OptionGroup::tolerance, false,
     "random stereo builds (100000, the default; 100 to 10000000)", nullptr, true},
    {OptionId::seed, "seed", 0, "S", OptionGroup::tolerance, false,
     "the generator's seed (1, the default): the same arguments\n"
     "give the same output",
     nullptr, true},
    {OptionId::threads, "threads", 0, "N", OptionGroup::tolerance, false,
     "the threads that share the random builds (all the processors\n"
     "the program may run on, the default; 1 to 1024). The output\n"
     "is the same for any number",
     nullptr, true},
    {OptionId::match, "match", 0, "D", OptionGroup::tolerance, false,
     "with --series and --channels 2 or more: how many pieces of\n"
     "each value to buy so that, measured and placed as --stock\n"
     "places measured pieces, the channels match within D dB at\n"
     "every position (0.05, 0.1dB; above 0, at most 10) in 95% of\n"
     "200 simulated stocks of parts within the tolerance; against\n"
     "parts of a tighter tolerance bought and built as they come",
     nullptr},
}};

// Compares each row's id with its index: help must be 0, version 1, source 2 and so on. As every
// index has to match its own id, a duplicate or a swapped pair fails too.
constexpr bool in_id_order() {
    for (std::size_t i = 0; i < TABLE.size(); ++i) {
        if (static_cast<std::size_t>(TABLE[i].id) != i) {
            return false;
        }
    }
    return true;
}
// option_entry relies on this: without it a row out of place would silently hand back another
// option's name and help.
static_assert(in_id_order(), "the table lists every option once, in the order of OptionId");

}  // namespace

// The span points at constants that live as long as the program, so callers may keep it. Rows come
// in the order of OptionId, which is also the order the completion script offers them in.
std::span<const OptionEntry> option_table() {
    return TABLE;
}

// Indexes directly, with no search and no bounds check, so id must be one of the enumerators that
// have a row. The reference stays valid for the whole run.
const OptionEntry& option_entry(OptionId id) {
    return TABLE[static_cast<std::size_t>(id)];
}

// The text comes from the row, not from the enumerator: OptionId::stock_only gives --stock-only,
// with a hyphen.
std::string option_name(OptionId id) {
    return "--" + std::string(option_entry(id).name);
}

// The choice rests on the design_value flag of each row, so an option joins or leaves this list by
// its row alone. The result keeps the table's order.
std::vector<OptionId> design_value_options() {
    std::vector<OptionId> options;
    for (const OptionEntry& entry : TABLE) {
        if (entry.design_value) {
            options.push_back(entry.id);
        }
    }
    return options;
}

// With last as "or", three items give "a, b or c", two give "a or b", one gives "a" and none gives
// an empty string. The blanks around last are added here, so callers pass the bare word.
std::string listed(const std::vector<std::string_view>& items, std::string_view last) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The test i > 0 keeps a single item, which is both first and last, from getting the
        // joining word in front of it.
        if (i > 0 && i + 1 == items.size()) {
            text.append(" ").append(last).append(" ");
        } else if (i > 0) {
            text.append(", ");
        }
        text.append(items[i]);
    }
    return text;
}

// names must own the strings while listed reads them, since option_name returns a new string each
// time. The views are taken only after the loop, because a growing vector moves its strings and
// would leave earlier views dangling.
std::string options_listed(std::span<const OptionId> options, std::string_view last) {
    std::vector<std::string> names;
    for (const OptionId id : options) {
        names.push_back(option_name(id));
    }
    return listed(std::vector<std::string_view>(names.begin(), names.end()), last);
}

// A row that takes a value gives its name, a blank and the placeholder, as in --source R; any
// other row gives the bare name.
std::string name_with_value(const OptionEntry& entry) {
    std::string text = option_name(entry.id);
    if (entry.takes_value()) {
        text.append(" ").append(entry.value_name);
    }
    return text;
}

}  // namespace attenuator::cli
