#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/option_limits.h"
#include "cli/option_table.h"
#include "cli/quote_argument.h"
#include "cli/resistance_text.h"
#include "cli/step_law_text.h"
#include "cli/value_text.h"
#include "entry/parameter_ranges.h"
#include "formats/number_text.h"
#include "matching/buy_estimate.h"
#include "standard/series.h"
#include "tolerance/monte_carlo.h"
#include "topology/topologies.h"

namespace attenuator::cli {
namespace {

using command_design::DesignRequest;
using command_design::OutputFormat;

// getopt_long's code of an option: its letter, or a number above every character.
constexpr int FIRST_LONG_CODE = 256;

int option_code(const OptionEntry& entry) {
    return entry.letter != 0 ? entry.letter : FIRST_LONG_CODE + static_cast<int>(entry.id);
}

// getopt_long's tables, made from the option table.
struct GetoptTables {
    std::vector<option> long_options;  // ending in the all-zero entry
    std::string short_options;
};

const GetoptTables& getopt_tables() {
    static const GetoptTables tables = [] {
        GetoptTables made;
        // In order ("-"): every argument is returned where it stands, the ones that are no
        // option as code 1; ":" reports a missing value as ':'.
        made.short_options = "-:";
        for (const OptionEntry& entry : option_table()) {
            made.long_options.push_back({entry.name.data(),
                                         entry.takes_value() ? required_argument : no_argument,
                                         nullptr, option_code(entry)});
            if (entry.letter != 0) {
                made.short_options.push_back(entry.letter);
                if (entry.takes_value()) {
                    made.short_options.push_back(':');
                }
            }
        }
        made.long_options.push_back({nullptr, 0, nullptr, 0});
        return made;
    }();
    return tables;
}

// The option of a code of getopt_long, or none.
const OptionEntry* option_of_code(int code) {
    for (const OptionEntry& entry : option_table()) {
        if (option_code(entry) == code) {
            return &entry;
        }
    }
    return nullptr;
}

constexpr std::string_view SEE_HELP = " (see 'attenuator --help')";

// The options whose names begin with prefix, in the table's order.
std::vector<OptionId> options_beginning(std::string_view prefix) {
    std::vector<OptionId> found;
    for (const OptionEntry& entry : option_table()) {
        if (entry.name.starts_with(prefix)) {
            found.push_back(entry.id);
        }
    }
    return found;
}

// The edits that turn a into b: a letter added, left out or changed, or two neighbours
// swapped (optimal string alignment).
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The options nearest to a misspelt name: those the fewest edits away, when that is at most
// one edit for every three letters (one at least). None when nothing is that close.
std::vector<OptionId> options_near(std::string_view name) {
    const std::size_t allowed = std::max<std::size_t>(1, name.size() / 3);
    std::size_t nearest = allowed + 1;
    std::vector<OptionId> found;
    for (const OptionEntry& entry : option_table()) {
        // Lengths further apart than that take more edits anyway (and a long argument no
        // table of edits).
        const std::size_t length = entry.name.size();
        if (name.size() > length + allowed || length > name.size() + allowed) {
            continue;
        }
        const std::size_t distance = edit_distance(name, entry.name);
        if (distance < nearest) {
            nearest = distance;
            found.clear();
        }
        if (distance == nearest && distance <= allowed) {
            found.push_back(entry.id);
        }
    }
    return found;
}

std::string unknown_argument(std::string_view argument) {
    return "unknown argument " + quote_argument(argument) + std::string(SEE_HELP);
}

// An argument that begins with a dash but is no option of the table: its refusal, and the
// options it may have been meant for.
struct OptionGuess {
    std::string refusal;
    std::vector<OptionId> meant;
};

// getopt_long reports an unknown and an ambiguous long option alike; the table tells them
// apart, as it decides: a beginning of several options is ambiguous. A single dash reads as
// letters (-source), so there a beginning of an option is what was meant.
OptionGuess guess_option(std::string_view argument) {
    const std::size_t dashes = argument.starts_with("--") ? 2 : 1;
    const std::string_view name = argument.substr(dashes, argument.find('=') - dashes);
    if (name.empty()) {
        return {unknown_argument(argument), {}};
    }
    std::vector<OptionId> meant = options_beginning(name);
    if (dashes == 2 && meant.size() > 1) {
        return {"ambiguous option " + quote_argument(argument) + ": it could be " +
                    options_listed(meant, "or") + std::string(SEE_HELP),
                meant};
    }
    if (dashes == 2 || meant.empty()) {
        meant = options_near(name);
    }
    if (meant.empty()) {
        return {unknown_argument(argument), {}};
    }
    return {"unknown argument " + quote_argument(argument) + ": did you mean " +
                options_listed(meant, "or") + "?" + std::string(SEE_HELP),
            meant};
}

// The texts given, the last of each option counting, as GNU tools take a repeated option;
// an option without value, given, holds the empty text.
struct GivenTexts {
    std::array<std::optional<std::string>, OPTION_COUNT> texts;
    // The options whose text is not known, already refused for that: the ones that stood
    // last without their value, and those that a refused unknown or ambiguous option may
    // have been meant for. No line follows from them: not that they are missing, nor that
    // another option goes with them.
    std::vector<OptionId> unsettled;

    const std::optional<std::string>& operator[](OptionId id) const {
        return texts[static_cast<std::size_t>(id)];
    }
    std::optional<std::string>& operator[](OptionId id) {
        return texts[static_cast<std::size_t>(id)];
    }
    bool is_unsettled(OptionId id) const {
        return std::find(unsettled.begin(), unsettled.end(), id) != unsettled.end();
    }
    // Whether the option is missing, and not only unsettled.
    bool lacks(OptionId id) const { return !(*this)[id] && !is_unsettled(id); }
    // A law stands for two of the design values.
    bool any_design() const {
        return (*this)[OptionId::law] ||
               std::ranges::any_of(design_value_options(),
                                   [this](OptionId id) { return (*this)[id].has_value(); });
    }
    bool any_design_unsettled() const {
        return std::ranges::any_of(design_value_options(),
                                   [this](OptionId id) { return is_unsettled(id); });
    }
};

// The refusal of the text given to option, for the rule it breaks.
void refuse(std::vector<std::string>& refusals, OptionId option, std::string_view text,
            std::string_view rule) {
    refusals.push_back(option_name(option) + " " + quote_argument(text) + ": " + std::string(rule));
}

// A whole number from low to high given to option, or the refusal of its text.
std::optional<std::int32_t> whole_number(OptionId option, const std::string& text, std::int32_t low,
                                         std::int32_t high, std::vector<std::string>& refusals) {
    const CountRead read = read_count(text);
    if (!read.is_value) {
        refuse(refusals, option, text, "not a whole number");
        return std::nullopt;
    }
    if (read.value < low || read.value > high) {
        refuse(refusals, option, text,
               "out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
        return std::nullopt;
    }
    return read.value;
}

std::optional<double> resistance(const GivenTexts& given, OptionId option,
                                 std::vector<std::string>& refusals) {
    const std::optional<std::string>& text = given[option];
    if (!text) {
        return std::nullopt;
    }
    const ValueRead read = read_resistance(*text);
    if (!read.is_value) {
        refuse(refusals, option, *text,
               "not a resistance (ohms, optionally with k or M: 470, 4k7, 4.7k, 10k, 2M2, 1e4)");
        return std::nullopt;
    }
    if (!(read.value >= RESISTANCE_LOWEST_OHM && read.value <= RESISTANCE_HIGHEST_OHM)) {
        refuse(refusals, option, *text, "out of range " + resistance_range_text());
        return std::nullopt;
    }
    return read.value;
}

std::optional<double> decibels(const GivenTexts& given, std::vector<std::string>& refusals) {
    const std::optional<std::string>& text = given[OptionId::db];
    if (!text) {
        return std::nullopt;
    }
    const ValueRead read = read_decibels(*text);
    if (!read.is_value) {
        refuse(refusals, OptionId::db, *text,
               "not an attenuation (a number of dB: 3, 1.5, 0.75dB)");
        return std::nullopt;
    }
    if (!(step_db_accepted(read.value) && read.value >= STEP_DB_LOWEST)) {
        refuse(refusals, OptionId::db, *text,
               "out of range (at least " + formats::shortest_text(STEP_DB_LOWEST) + " and below " +
                   formats::shortest_text(STEP_DB_BOUND) + " dB)");
        return std::nullopt;
    }
    return read.value;
}

std::optional<std::int16_t> count(const GivenTexts& given, std::vector<std::string>& refusals) {
    const std::optional<std::string>& text = given[OptionId::steps];
    if (!text) {
        return std::nullopt;
    }
    const auto steps = whole_number(OptionId::steps, *text, 1, MAX_STEPS, refusals);
    if (!steps) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(*steps);
}

LawRead step_law(const GivenTexts& given, std::vector<std::string>& refusals) {
    const std::optional<std::string>& text = given[OptionId::law];
    if (!text) {
        return {};
    }
    LawRead read = read_step_law(*text);
    if (!read.law) {
        refuse(refusals, OptionId::law, *text, read.refusal);
    }
    return read;
}

// The refusal of --mute where the positions leave no room for it.
std::string no_room_for_mute(OptionId option, const std::string& text) {
    return option_name(option) + " " + quote_argument(text) + " with " +
           option_name(OptionId::mute) + ": at most " + std::to_string(MAX_STEPS) +
           " positions, the mute one among them";
}

// text with A to Z in lower case, and no other byte changed, in every locale.
std::string lower_case(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// A word value (a format, a series, a build) of option in any letter case: read in lower
// case, so that every word reader compares one spelling; refused as it was given, with the
// words the option takes.
template <typename Parse>
auto word_value(OptionId option, const std::string& text, Parse parse, std::string_view what,
                std::vector<std::string>& refusals) -> decltype(parse(std::string_view())) {
    const std::string lower = lower_case(text);
    const auto value = parse(std::string_view(lower));
    if (!value) {
        std::string rule = "not a " + std::string(what) + " (";
        refuse(refusals, option, text,
               rule.append(listed(option_entry(option).words(), "or")).append(")"));
    }
    return value;
}

std::optional<OutputFormat> output_format(const GivenTexts& given,
                                          std::vector<std::string>& refusals) {
    const std::optional<std::string>& text = given[OptionId::format];
    if (!text) {
        return OutputFormat::report;
    }
    return word_value(OptionId::format, *text, command_design::parse_format, "format", refusals);
}

using topology::BuildKind;

// "--build relay", as the refusals name the relay build.
std::string relay_build_text() {
    return option_name(OptionId::build) + " " + std::string(topology::build_name(BuildKind::relay));
}

// Whether the build given is the relay build, in any letter case as word_value reads it.
bool is_relay(const GivenTexts& given) {
    const std::optional<std::string>& text = given[OptionId::build];
    if (!text) {
        return false;
    }
    return topology::parse_build(lower_case(*text)) == BuildKind::relay;
}

// The value read of option's text where it is above 0 and at most highest (in unit); else
// the refusal of the text, for not_a_value where it is not a number.
std::optional<double> above_zero(OptionId option, const std::string& text, const ValueRead& read,
                                 double highest, std::string_view unit,
                                 std::string_view not_a_value, std::vector<std::string>& refusals) {
    if (!read.is_value) {
        refuse(refusals, option, text, not_a_value);
    } else if (!(read.value > 0.0 && read.value <= highest)) {
        refuse(refusals, option, text,
               "out of range (above 0 and at most " + formats::shortest_text(highest) + " " +
                   std::string(unit) + ")");
    } else {
        return read.value;
    }
    return std::nullopt;
}

// --match of the texts given, into design, where what it goes with is given: standard values
// (with_series names them; lacks_series where none are given), a tolerance, two channels or
// more (unless the count was refused) and a format that holds the estimate.
void read_match(const GivenTexts& given, std::optional<OutputFormat> format,
                std::string_view with_series, bool lacks_series, bool channels_known,
                DesignRequest& design, std::vector<std::string>& refusals) {
    const std::optional<std::string>& text = given[OptionId::match];
    if (!text) {
        return;
    }
    const std::string match = option_name(OptionId::match);
    if (given.lacks(OptionId::tolerance)) {
        refusals.push_back(match + " goes with " + option_name(OptionId::tolerance) +
                           ", the tolerance of the pieces to buy");
    } else if (lacks_series) {
        refusals.push_back(match + " goes with " + std::string(with_series));
    } else if (given[OptionId::stock] || given.is_unsettled(OptionId::stock)) {
        refusals.push_back(match + " does not go with " + option_name(OptionId::stock) +
                           ": it estimates what to buy, not what is on hand");
    } else if (channels_known && design.channels < 2) {
        refusals.push_back(match + " goes with " + option_name(OptionId::channels) +
                           " 2 or more: it matches channels");
    } else if (format == OutputFormat::svg && !given.is_unsettled(OptionId::format)) {
        refusals.push_back(match + " goes with " + option_name(OptionId::format) +
                           " report, csv or json (the picture has no buy estimate)");
    } else if (format == OutputFormat::csv && !design.parts &&
               !given.is_unsettled(OptionId::parts)) {
        refusals.push_back(match + " with " + option_name(OptionId::format) + " csv goes with " +
                           option_name(OptionId::parts) +
                           " (the parts list's buy_to_match holds the estimate)");
    } else {
        design.match_db =
            above_zero(OptionId::match, *text, read_decibels(*text), matching::MATCH_DB_MAX, "dB",
                       "not a match (a number of dB: 0.05, 0.1dB)", refusals);
    }
}

// The standard-value and tolerance options of the texts given, into design. An option
// without what it goes with is refused for that alone, in one line.
// The format is the one read, none when its text was refused.
void read_further_options(const GivenTexts& given, std::optional<OutputFormat> format,
                          DesignRequest& design, std::vector<std::string>& refusals) {
    const auto goes_with = [&refusals](OptionId option, std::string_view what) {
        refusals.push_back(option_name(option) + " goes with " + std::string(what));
    };
    const std::vector<std::string_view> series_words = option_entry(OptionId::series).words();
    const std::string with_series = "standard values (" + option_name(OptionId::series) + " " +
                                    std::string(series_words.front()) + " ... " +
                                    std::string(series_words.back()) + ")";
    if (const auto& text = given[OptionId::series]) {
        design.series =
            word_value(OptionId::series, *text, standard::parse_series, "series", refusals);
    }
    // --stock-only stands in for a series: the values are the stock's.
    const bool lacks_series = given.lacks(OptionId::series) && given.lacks(OptionId::stock_only);
    // The relay build designs on its own; the others build the ladder's design.
    const bool relay = is_relay(given);
    if (given[OptionId::build] && !relay && lacks_series && given.lacks(OptionId::tolerance)) {
        goes_with(OptionId::build, "standard values (" + option_name(OptionId::series) +
                                       ") or a tolerance analysis (" +
                                       option_name(OptionId::tolerance) + "), except " +
                                       relay_build_text());
    } else if (const auto& text = given[OptionId::build]) {
        design.build = word_value(OptionId::build, *text, topology::parse_build, "build", refusals)
                           .value_or(design.build);
    }
    design.combine = given[OptionId::combine].has_value();
    if (design.combine && lacks_series) {
        goes_with(OptionId::combine, with_series);
    }
    if (const auto& text = given[OptionId::slack]; text && lacks_series) {
        goes_with(OptionId::slack, with_series);
    } else if (text) {
        const ValueRead read = read_decibels(*text);
        if (!read.is_value) {
            refuse(refusals, OptionId::slack, *text,
                   "not a slack (a number of dB: 0, 0.05, 0.1dB)");
        } else if (!(read.value >= 0.0 && read.value <= SLACK_DB_HIGHEST)) {
            refuse(refusals, OptionId::slack, *text,
                   "out of range (0 to " + formats::shortest_text(SLACK_DB_HIGHEST) + " dB)");
        } else {
            design.slack_db = read.value + 0.0;  // -0 is 0
        }
    }
    if (given[OptionId::window] && lacks_series) {
        goes_with(OptionId::window, with_series);
    } else if (const auto& text = given[OptionId::window]) {
        design.window = whole_number(OptionId::window, *text, 1, WINDOW_MAX, refusals);
    }
    // Whether the channels are known, given or not: a refused count takes no further line.
    bool channels_known = true;
    if (given[OptionId::channels] && lacks_series) {
        goes_with(OptionId::channels, with_series);
    } else if (const auto& text = given[OptionId::channels]) {
        const std::optional<std::int32_t> channels =
            whole_number(OptionId::channels, *text, 1, CHANNELS_MAX, refusals);
        channels_known = channels.has_value();
        design.channels = channels.value_or(design.channels);
    }
    channels_known = channels_known && !given.is_unsettled(OptionId::channels);
    if (given[OptionId::level] && lacks_series) {
        goes_with(OptionId::level, with_series);
    } else if (const auto& text = given[OptionId::level]) {
        const ValueRead read = read_voltage(*text);
        if (!read.is_value) {
            refuse(refusals, OptionId::level, *text,
                   "not a voltage (volts rms, optionally with V or mV: 2, 2V, 0.775V, 775mV)");
        } else if (!(read.value >= LEVEL_LOWEST_V && read.value <= LEVEL_HIGHEST_V)) {
            refuse(refusals, OptionId::level, *text,
                   "out of range (" + formats::shortest_text(LEVEL_LOWEST_V * 1e3) + "mV to " +
                       formats::shortest_text(LEVEL_HIGHEST_V) + "V)");
        } else {
            design.level_v = read.value;
        }
    }
    // A table of the CSV in place of the positions, which report and JSON hold anyway.
    const auto csv_only = [&](OptionId option, std::string_view what) {
        if (format && *format != OutputFormat::csv && !given.is_unsettled(OptionId::format)) {
            goes_with(option,
                      option_name(OptionId::format) + " " +
                          std::string(command_design::format_name(OutputFormat::csv)) +
                          (*format == OutputFormat::svg
                               ? " (the picture has no " + std::string(what) + ")"
                               : " (report and JSON hold the " + std::string(what) + " anyway)"));
        }
    };
    design.parts = given[OptionId::parts].has_value();
    if (design.parts && lacks_series) {
        goes_with(OptionId::parts, with_series);
    } else if (design.parts) {
        csv_only(OptionId::parts, "parts list");
    }
    if (given[OptionId::stock] && lacks_series) {
        goes_with(OptionId::stock, with_series + " or " + option_name(OptionId::stock_only));
    } else if (const auto& text = given[OptionId::stock]) {
        design.stock_file = *text;
    }
    design.stock_only = given[OptionId::stock_only].has_value();
    if (design.stock_only && given.lacks(OptionId::stock)) {
        goes_with(OptionId::stock_only, option_name(OptionId::stock));
    } else if (design.stock_only && given[OptionId::series]) {
        refusals.push_back(option_name(OptionId::stock_only) + " does not go with " +
                           option_name(OptionId::series) + ": the values are the stock's");
    }
    design.assignment = given[OptionId::assignment].has_value();
    if (design.assignment && given.lacks(OptionId::stock)) {
        goes_with(OptionId::assignment, option_name(OptionId::stock));
    } else if (design.assignment && design.parts) {
        refusals.push_back(option_name(OptionId::assignment) + " does not go with " +
                           option_name(OptionId::parts) +
                           ": each is a table of the CSV of its own");
    } else if (design.assignment) {
        csv_only(OptionId::assignment, "assignment");
    }
    if (const auto& text = given[OptionId::tolerance]) {
        design.tolerance_pct = above_zero(OptionId::tolerance, *text, read_percentage(*text),
                                          tolerance::MAX_TOLERANCE_PERCENT, "%",
                                          "not a percentage (1, 0.1, 1%, 0.5%)", refusals);
    }
    // The text of an option of the random builds, which goes with --tolerance: none where it
    // is not given, or refused without a tolerance.
    const auto analysis_text = [&](OptionId option) -> std::optional<std::string> {
        if (given[option] && given.lacks(OptionId::tolerance)) {
            goes_with(option, option_name(OptionId::tolerance));
            return std::nullopt;
        }
        return given[option];
    };
    if (const auto text = analysis_text(OptionId::trials)) {
        design.trials = whole_number(OptionId::trials, *text, TRIALS_MIN, TRIALS_MAX, refusals)
                            .value_or(design.trials);
    }
    if (const auto text = analysis_text(OptionId::seed)) {
        const SeedRead read = read_seed(*text);
        if (!read.is_value) {
            refuse(refusals, OptionId::seed, *text,
                   "not a seed (a whole number, 0 to 18446744073709551615)");
        } else {
            design.seed = read.value;
        }
    }
    if (const auto text = analysis_text(OptionId::threads)) {
        design.threads = whole_number(OptionId::threads, *text, 1, THREADS_MAX, refusals);
    }
    read_match(given, format, with_series, lacks_series, channels_known, design, refusals);
}

// The refusal of a wiper load that does not build: one that names the smallest load that
// builds, as the check finds it. where says which loss it is checked at ("at 3 dB per step").
std::string load_refusal(const std::string& load_text, double source, std::string_view where,
                         const command_design::WiperLoadCheck& check) {
    const auto builds = [&check](double load_ohm) { return check.builds(load_ohm); };
    // Below the source where figures enough make it so: a bound at the source would hide
    // that a load below it builds.
    const double bound = resistance_bound(check.limit_ohm(), source, builds);
    const std::string head = option_name(OptionId::load) + " " + load_text +
                             " is too small for a " + resistance_text(source) + " source " +
                             std::string(where) + ": the wiper load must be ";
    if (bound <= RESISTANCE_HIGHEST_OHM && builds(bound)) {
        return head + "at least " + resistance_text(bound);
    }
    // A step so small that its divider value is the source itself, at the top of the range.
    return head + "above " + resistance_text(check.limit_ohm()) + ", beyond the range " +
           resistance_range_text();
}

// How the positions of a design are given: equal steps (--db and --steps), a law (--law), or
// the relay build's stages (--db and --stages).
enum class Positions { steps, law, stages };

// The options a design needs: "--source, --load, --db and --steps", the relay build's
// --stages in place of --steps, a law in place of --db and --steps.
std::vector<OptionId> needed_options(Positions positions) {
    std::vector<OptionId> options = design_value_options();
    if (positions == Positions::stages) {
        std::replace(options.begin(), options.end(), OptionId::steps, OptionId::stages);
    } else if (positions == Positions::law) {
        std::erase(options, OptionId::db);
        std::replace(options.begin(), options.end(), OptionId::steps, OptionId::law);
    }
    return options;
}

std::string design_values_listed(Positions positions = Positions::steps) {
    const std::vector<OptionId> options = needed_options(positions);
    return options_listed(options, "and");
}

// The relay build's stage count, or the refusal of its text.
std::optional<int> stage_count(const GivenTexts& given, std::vector<std::string>& refusals) {
    const std::optional<std::string>& text = given[OptionId::stages];
    if (!text) {
        return std::nullopt;
    }
    return whole_number(OptionId::stages, *text, topology::RELAY_STAGES_MIN,
                        topology::RELAY_STAGES_MAX, refusals);
}

// The design of the texts given, or the refusals that stand in its way.
void read_design(const GivenTexts& given, CommandLine& line) {
    std::vector<std::string>& refusals = line.refusals;
    const bool relay = is_relay(given);
    // A law only unsettled (given without its value, or maybe meant by a refused option)
    // stands in for the values it replaces where those are not given.
    const bool with_law = given[OptionId::law] || (given.is_unsettled(OptionId::law) &&
                                                   !given[OptionId::db] && !given[OptionId::steps]);
    const Positions positions =
        relay ? Positions::stages : (with_law ? Positions::law : Positions::steps);
    const auto source = resistance(given, OptionId::source, refusals);
    const auto load = resistance(given, OptionId::load, refusals);
    std::optional<double> db;
    std::optional<std::int16_t> steps;
    std::optional<int> stages;
    std::optional<command_design::StepLaw> law;
    bool mute = given[OptionId::mute].has_value();
    if (relay) {
        db = decibels(given, refusals);
        stages = stage_count(given, refusals);
        const std::string codes_only = " does not go with " + relay_build_text() +
                                       ": its positions are the 2^N codes of " +
                                       option_name(OptionId::stages);
        if (given[OptionId::steps]) {
            refusals.push_back(option_name(OptionId::steps) + codes_only);
        }
        // A law only maybe meant by a refused option is not refused again.
        if (given[OptionId::law]) {
            refusals.push_back(option_name(OptionId::law) + codes_only + ", in steps of " +
                               option_name(OptionId::db));
        }
    } else if (with_law) {
        LawRead read = step_law(given, refusals);
        law = std::move(read.law);
        // --mute adds to a law what its own mute entry would.
        if (law && mute && !read.mute && !end_in_mute(*law)) {
            refusals.push_back(no_room_for_mute(OptionId::law, *given[OptionId::law]));
        }
        mute = mute || read.mute;
        for (const OptionId replaced : {OptionId::db, OptionId::steps}) {
            if (given[replaced] && given[OptionId::law]) {
                refusals.push_back(option_name(replaced) + " does not go with " +
                                   option_name(OptionId::law) +
                                   ", which gives the attenuation of every position");
            }
        }
    } else {
        db = decibels(given, refusals);
        steps = count(given, refusals);
        if (steps && mute && *steps == MAX_STEPS) {
            refusals.push_back(no_room_for_mute(OptionId::steps, *given[OptionId::steps]));
        }
    }
    if (!relay && given[OptionId::stages]) {
        refusals.push_back(option_name(OptionId::stages) + " goes with " + relay_build_text());
    }
    const auto format = output_format(given, refusals);
    read_further_options(given, format, line.design, refusals);
    for (const OptionId option : needed_options(positions)) {
        if (given.lacks(option)) {
            std::string refusal = option_name(option) + " is missing: a " +
                                  (relay ? "relay design" : "design from the command line") +
                                  " needs " + design_values_listed(positions);
            if (positions == Positions::steps) {
                refusal.append(" (or " + option_name(OptionId::law) + " in place of " +
                               option_name(OptionId::db) + " and " + option_name(OptionId::steps) +
                               ")");
            }
            refusals.push_back(std::move(refusal));
        }
    }
    if (relay && source && load && *load < *source) {
        refusals.push_back(option_name(OptionId::load) + " " + *given[OptionId::load] +
                           " is below the " + resistance_text(*source) +
                           " source: a relay build's wiper load must be at least the source "
                           "load, which its termination in parallel with the load makes up");
    }
    // The loss the wiper load is checked at: the step, or the law's least loss above 0 dB
    // (none: a law of 0 dB alone, which any wiper load builds). A count not known may be the
    // single position, which any wiper load builds too.
    std::optional<double> least_loss;
    std::string where;
    if (law) {
        for (const double loss : law->attenuation_db) {
            if (loss > 0.0) {
                least_loss = loss;
                where = "at the law's least loss, " + formats::shortest_text(loss) + " dB";
                break;
            }
        }
    } else if (db && !(steps && *steps == 1) &&
               !(!given[OptionId::steps] && given.is_unsettled(OptionId::steps))) {
        least_loss = db;
        where = "at " + formats::shortest_text(*db) + " dB per step";
    }
    if (!relay && source && load && least_loss) {
        const command_design::WiperLoadCheck check(*source, *least_loss);
        if (!check.builds(*load)) {
            refusals.push_back(load_refusal(*given[OptionId::load], *source, where, check));
        }
    }
    if (!refusals.empty()) {
        return;
    }
    line.request = Request::design;
    line.design.source_ohm = *source;
    line.design.load_ohm = *load;
    line.design.db_per_step = db.value_or(0.0);
    line.design.steps = steps.value_or(0);
    line.design.stages = stages.value_or(0);
    line.design.law = std::move(law);
    line.design.mute = mute;
    line.design.format = *format;
}

// The builder's options given without the design values: the dialogue, which adds their
// sections behind every report. Each option that goes with a design alone (the relay build
// among them) is refused for that, in one line; the others are read as a design's are.
void read_dialogue_options(const GivenTexts& given, CommandLine& line) {
    GivenTexts taken = given;
    for (const OptionEntry& entry : option_table()) {
        if (entry.group == OptionGroup::program || entry.design_value || !given[entry.id]) {
            continue;
        }
        const bool relay =
            entry.id == OptionId::stages || (entry.id == OptionId::build && is_relay(given));
        if (entry.in_dialogue && !relay) {
            continue;
        }
        std::string refusal = option_name(entry.id);
        if (entry.takes_value()) {
            refusal.append(" ").append(quote_argument(*given[entry.id])).append(":");
        }
        line.refusals.push_back(
            refusal.append(" goes with a design from the command line (")
                .append(design_values_listed(relay ? Positions::stages : Positions::steps))
                .append(")"));
        taken[entry.id].reset();
    }
    read_further_options(taken, std::nullopt, line.design, line.refusals);
    line.dialogue_sections = std::ranges::any_of(
        option_table(),
        [&taken](const OptionEntry& entry) { return entry.in_dialogue && taken[entry.id]; });
}

}  // namespace

CommandLine read_command_line(int argc, char* const* argv) {
    CommandLine line;
    GivenTexts given;
    bool help = false;
    bool version = false;
    std::vector<std::string> refusals;
    const GetoptTables& tables = getopt_tables();
    // Our own messages, one line each; getopt's would differ in form.
    opterr = 0;
    optind = 0;  // from the start, also when called again (tests, the fuzzer)
    int code = 0;
    int refused_cluster = -1;
    // The argument after a refused unknown or ambiguous option, taken as its value when it
    // does not begin with a dash, and so not refused again.
    int value_of_refused = -1;
    const auto refuse_option = [&](int index) {
        OptionGuess guess = guess_option(argv[index]);
        refusals.push_back(std::move(guess.refusal));
        given.unsettled.insert(given.unsettled.end(), guess.meant.begin(), guess.meant.end());
        if (std::string_view(argv[index]).find('=') == std::string_view::npos) {
            value_of_refused = index + 1;
        }
    };
    // optind before a call is the argument that the call reads.
    for (int reading = 1; (code = getopt_long(argc, argv, tables.short_options.c_str(),
                                              tables.long_options.data(), nullptr)) != -1;
         reading = optind) {
        if (code == 1) {
            if (reading != value_of_refused || optarg[0] == '-') {
                refusals.push_back(unknown_argument(optarg));
            }
        } else if (code == ':') {
            // optopt is the code of the option without its value.
            refusals.push_back(std::string(argv[optind - 1]) + " needs a value");
            if (const OptionEntry* entry = option_of_code(optopt)) {
                given.unsettled.push_back(entry->id);
            }
        } else if (const OptionEntry* entry = option_of_code(code)) {
            switch (entry->id) {
                case OptionId::help:
                    help = true;
                    break;
                case OptionId::version:
                    version = true;
                    break;
                default:
                    given[entry->id] = optarg != nullptr ? optarg : "";
                    break;
            }
        } else if (const OptionEntry* taken = optopt != 0 ? option_of_code(optopt) : nullptr) {
            // A long option that takes no value but was given one (--combine=1) comes by its
            // code.
            refusals.push_back(option_name(taken->id) +
                               " takes no value: " + quote_argument(argv[optind - 1]));
        } else if (optopt != 0) {
            // A letter of a cluster such as -source names the whole argument, once.
            if (reading != refused_cluster) {
                refuse_option(reading);
                refused_cluster = reading;
            }
        } else {
            // An unknown or ambiguous long option, which getopt has stepped over.
            refuse_option(optind - 1);
        }
    }
    // The arguments after "--".
    for (int i = optind; i < argc; ++i) {
        refusals.push_back(unknown_argument(argv[i]));
    }
    if (help) {
        line.request = Request::help;
        return line;
    }
    line.refusals = std::move(refusals);
    if (given.any_design()) {
        read_design(given, line);
    } else if (!given.any_design_unsettled()) {
        read_dialogue_options(given, line);
    }
    if (!line.refusals.empty()) {
        line.request = Request::refused;
    } else if (version) {
        line.request = Request::version;
    }
    line.dialogue_sections = line.dialogue_sections && line.request == Request::dialogue;
    return line;
}

}  // namespace attenuator::cli
