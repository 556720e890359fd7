#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/quote_argument.h"
#include "cli/value_text.h"
#include "entry/parameter_ranges.h"
#include "formats/number_text.h"
#include "ladder/attenuator_design.h"
#include "standard/build_figures.h"
#include "tolerance/monte_carlo.h"

namespace attenuator::cli {
namespace {

// The command line takes the source and the wiper load over the range that the standard
// series cover, both ends included; the dialogue keeps its own limits.
constexpr double RESISTANCE_LOWEST_OHM = standard::LOWEST_VALUE;
constexpr double RESISTANCE_HIGHEST_OHM = standard::HIGHEST_VALUE;

// "(1 to 10M)", as the refusals state the range.
std::string resistance_range_text() {
    std::string text = "(";
    text.append(resistance_text(RESISTANCE_LOWEST_OHM))
        .append(" to ")
        .append(resistance_text(RESISTANCE_HIGHEST_OHM))
        .append(")");
    return text;
}

// The smallest step the command line takes, in dB. The dialogue takes any above 0, but from
// the command line a string build is also made, whose first resistor is the source load
// times 1 - 10^(-D/20), about D / 8.7: a step far below this (from about 2e-307 dB at a 1 ohm
// source) leaves that resistor too small for its reciprocal, the conductance the analysis
// works with, to be finite.
constexpr double STEP_DB_LOWEST = 1e-300;

enum OptionCode : int {
    OPTION_HELP = 'h',
    OPTION_VERSION = 256,
    OPTION_SOURCE,
    OPTION_LOAD,
    OPTION_DB,
    OPTION_STEPS,
    OPTION_FORMAT,
    OPTION_SERIES,
    OPTION_BUILD,
    OPTION_COMBINE,
    OPTION_CHANNELS,
    OPTION_PARTS,
    OPTION_TOLERANCE,
    OPTION_TRIALS,
    OPTION_SEED,
};

constexpr option LONG_OPTIONS[] = {
    {"help", no_argument, nullptr, OPTION_HELP},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {"source", required_argument, nullptr, OPTION_SOURCE},
    {"load", required_argument, nullptr, OPTION_LOAD},
    {"db", required_argument, nullptr, OPTION_DB},
    {"steps", required_argument, nullptr, OPTION_STEPS},
    {"format", required_argument, nullptr, OPTION_FORMAT},
    {"series", required_argument, nullptr, OPTION_SERIES},
    {"build", required_argument, nullptr, OPTION_BUILD},
    {"combine", no_argument, nullptr, OPTION_COMBINE},
    {"channels", required_argument, nullptr, OPTION_CHANNELS},
    {"parts", no_argument, nullptr, OPTION_PARTS},
    {"tolerance", required_argument, nullptr, OPTION_TOLERANCE},
    {"trials", required_argument, nullptr, OPTION_TRIALS},
    {"seed", required_argument, nullptr, OPTION_SEED},
    {nullptr, 0, nullptr, 0},
};

// The long option of code, or none. getopt_long reports a long option that takes no value
// but was given one (--combine=1) by that option's code.
const option* long_option_of(int code) {
    for (const option& entry : LONG_OPTIONS) {
        if (entry.name != nullptr && entry.val == code) {
            return &entry;
        }
    }
    return nullptr;
}

// The full name of a long option, as the messages name it.
std::string option_name(int code) {
    const option* entry = long_option_of(code);
    return entry != nullptr ? "--" + std::string(entry->name) : std::string();
}

constexpr std::string_view SEE_HELP = " (see 'attenuator --help')";

// The long options, without the table's end.
constexpr std::span<const option> TABLE(LONG_OPTIONS, std::size(LONG_OPTIONS) - 1);

// The long options whose names begin with prefix, in the table's order.
std::vector<const option*> options_beginning(std::string_view prefix) {
    std::vector<const option*> found;
    for (const option& entry : TABLE) {
        if (std::string_view(entry.name).starts_with(prefix)) {
            found.push_back(&entry);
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
std::vector<const option*> options_near(std::string_view name) {
    const std::size_t allowed = std::max<std::size_t>(1, name.size() / 3);
    std::size_t nearest = allowed + 1;
    std::vector<const option*> found;
    for (const option& entry : TABLE) {
        // Lengths further apart than that take more edits anyway (and a long argument no
        // table of edits).
        const std::size_t length = std::string_view(entry.name).size();
        if (name.size() > length + allowed || length > name.size() + allowed) {
            continue;
        }
        const std::size_t distance = edit_distance(name, entry.name);
        if (distance < nearest) {
            nearest = distance;
            found.clear();
        }
        if (distance == nearest && distance <= allowed) {
            found.push_back(&entry);
        }
    }
    return found;
}

// "--a", "--a or --b", "--a, --b or --c".
std::string options_listed(const std::vector<const option*>& options, std::string_view last) {
    std::string text;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (i > 0 && i + 1 == options.size()) {
            text.append(" ").append(last).append(" ");
        } else if (i > 0) {
            text.append(", ");
        }
        text.append("--").append(options[i]->name);
    }
    return text;
}

std::string unknown_argument(std::string_view argument) {
    return "unknown argument " + quote_argument(argument) + std::string(SEE_HELP);
}

// An argument that begins with a dash but is no option of the table: its refusal, and the
// options it may have been meant for.
struct OptionGuess {
    std::string refusal;
    std::vector<const option*> meant;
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
    std::vector<const option*> meant = options_beginning(name);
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

// Limits of the further options; the largest count of trials is the analysis' own.
constexpr int CHANNELS_MAX = 1000;
constexpr std::int32_t TRIALS_MIN = 100;
static_assert(tolerance::MAX_TRIALS <=
              static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
constexpr auto TRIALS_MAX = static_cast<std::int32_t>(tolerance::MAX_TRIALS);

// The texts given, the last of each option counting, as GNU tools take a repeated option.
struct GivenTexts {
    std::optional<std::string> source, load, db, steps, format;
    std::optional<std::string> series, build, channels, tolerance, trials, seed;
    bool combine = false;
    bool parts = false;
    // The options whose text is not known, already refused for that: the ones that stood
    // last without their value, and those that a refused unknown or ambiguous option may
    // have been meant for. No line follows from them: not that they are missing, nor that
    // another option goes with them.
    std::vector<std::string> unsettled;
    bool is_unsettled(std::string_view option) const {
        return std::find(unsettled.begin(), unsettled.end(), option) != unsettled.end();
    }
    bool any_design() const { return source || load || db || steps; }
    bool any_design_unsettled() const {
        return is_unsettled("--source") || is_unsettled("--load") || is_unsettled("--db") ||
               is_unsettled("--steps");
    }
    // The first option given that only goes with a design from the command line, and its
    // text (none for an option without a value).
    std::optional<std::pair<std::string_view, const std::optional<std::string>*>>
    design_only_option() const {
        static const std::optional<std::string> NO_VALUE;
        const std::pair<std::string_view, const std::optional<std::string>*> valued[] = {
            {"--format", &format},     {"--series", &series},       {"--build", &build},
            {"--channels", &channels}, {"--tolerance", &tolerance}, {"--trials", &trials},
            {"--seed", &seed}};
        for (const auto& [name, text] : valued) {
            if (text->has_value()) {
                return std::pair{name, text};
            }
        }
        if (combine) {
            return std::pair{std::string_view("--combine"), &NO_VALUE};
        }
        if (parts) {
            return std::pair{std::string_view("--parts"), &NO_VALUE};
        }
        return std::nullopt;
    }
};

// The refusal of the text given to option, for the rule it breaks.
void refuse(std::vector<std::string>& refusals, std::string_view option, std::string_view text,
            std::string_view rule) {
    refusals.push_back(std::string(option) + " " + quote_argument(text) + ": " + std::string(rule));
}

// A whole number from low to high given to option, or the refusal of its text.
std::optional<std::int32_t> whole_number(std::string_view option, const std::string& text,
                                         std::int32_t low, std::int32_t high,
                                         std::vector<std::string>& refusals) {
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

std::optional<double> resistance(const std::optional<std::string>& text, std::string_view option,
                                 std::vector<std::string>& refusals) {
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

std::optional<double> decibels(const std::optional<std::string>& text,
                               std::vector<std::string>& refusals) {
    if (!text) {
        return std::nullopt;
    }
    const ValueRead read = read_decibels(*text);
    if (!read.is_value) {
        refuse(refusals, "--db", *text, "not an attenuation (a number of dB: 3, 1.5, 0.75dB)");
        return std::nullopt;
    }
    if (!(step_db_accepted(read.value) && read.value >= STEP_DB_LOWEST)) {
        refuse(refusals, "--db", *text,
               "out of range (at least " + formats::shortest_text(STEP_DB_LOWEST) + " and below " +
                   formats::shortest_text(STEP_DB_BOUND) + " dB)");
        return std::nullopt;
    }
    return read.value;
}

std::optional<std::int16_t> count(const std::optional<std::string>& text,
                                  std::vector<std::string>& refusals) {
    if (!text) {
        return std::nullopt;
    }
    const auto steps = whole_number("--steps", *text, 1, MAX_STEPS, refusals);
    if (!steps) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(*steps);
}

// A word value (a format, a series, a build) of option in any letter case: read in lower
// case, so that every word reader compares one spelling; refused as it was given.
template <typename Parse>
auto word_value(std::string_view option, const std::string& text, Parse parse,
                std::string_view rule, std::vector<std::string>& refusals)
    -> decltype(parse(std::string_view())) {
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    const auto value = parse(std::string_view(lower));
    if (!value) {
        refuse(refusals, option, text, rule);
    }
    return value;
}

std::optional<OutputFormat> parse_format(std::string_view word) {
    if (word == "report") {
        return OutputFormat::report;
    }
    if (word == "csv") {
        return OutputFormat::csv;
    }
    if (word == "json") {
        return OutputFormat::json;
    }
    return std::nullopt;
}

std::optional<OutputFormat> output_format(const std::optional<std::string>& text,
                                          std::vector<std::string>& refusals) {
    if (!text) {
        return OutputFormat::report;
    }
    return word_value("--format", *text, parse_format, "not a format (report, csv or json)",
                      refusals);
}

// The standard-value and tolerance options of the texts given, into design. An option
// without what it goes with is refused for that alone, in one line.
// The format is the one read, none when its text was refused.
void read_further_options(const GivenTexts& given, std::optional<OutputFormat> format,
                          DesignRequest& design, std::vector<std::string>& refusals) {
    const auto goes_with = [&refusals](std::string_view option, std::string_view what) {
        refusals.push_back(std::string(option) + " goes with " + std::string(what));
    };
    // Whether the option another goes with is missing; not when it is only unsettled.
    const auto lacks = [&given](const std::optional<std::string>& text, std::string_view name) {
        return !text && !given.is_unsettled(name);
    };
    constexpr std::string_view WITH_SERIES = "standard values (--series E6 ... E192)";
    if (given.series) {
        design.series = word_value("--series", *given.series, standard::parse_series,
                                   "not a series (E6, E12, E24, E48, E96 or E192)", refusals);
    }
    const bool lacks_series = lacks(given.series, "--series");
    if (given.build && lacks_series && lacks(given.tolerance, "--tolerance")) {
        goes_with("--build", "standard values (--series) or a tolerance analysis (--tolerance)");
    } else if (given.build) {
        design.build = word_value("--build", *given.build, standard::parse_build,
                                  "not a build (ladder or string)", refusals)
                           .value_or(design.build);
    }
    if (given.combine && lacks_series) {
        goes_with("--combine", WITH_SERIES);
    }
    design.combine = given.combine;
    if (given.channels && lacks_series) {
        goes_with("--channels", WITH_SERIES);
    } else if (given.channels) {
        design.channels = whole_number("--channels", *given.channels, 1, CHANNELS_MAX, refusals)
                              .value_or(design.channels);
    }
    if (given.parts && lacks_series) {
        goes_with("--parts", WITH_SERIES);
    } else if (given.parts && format && *format != OutputFormat::csv &&
               !given.is_unsettled("--format")) {
        goes_with("--parts", "--format csv (report and JSON hold the parts list anyway)");
    }
    design.parts = given.parts;
    if (given.tolerance) {
        const ValueRead read = read_percentage(*given.tolerance);
        if (!read.is_value) {
            refuse(refusals, "--tolerance", *given.tolerance,
                   "not a percentage (1, 0.1, 1%, 0.5%)");
        } else if (!(read.value > 0.0 && read.value <= tolerance::MAX_TOLERANCE_PERCENT)) {
            refuse(refusals, "--tolerance", *given.tolerance,
                   "out of range (above 0 and at most " +
                       formats::shortest_text(tolerance::MAX_TOLERANCE_PERCENT) + " %)");
        } else {
            design.tolerance_pct = read.value;
        }
    }
    if (given.trials && lacks(given.tolerance, "--tolerance")) {
        goes_with("--trials", "--tolerance");
    } else if (given.trials) {
        design.trials = whole_number("--trials", *given.trials, TRIALS_MIN, TRIALS_MAX, refusals)
                            .value_or(design.trials);
    }
    if (given.seed && lacks(given.tolerance, "--tolerance")) {
        goes_with("--seed", "--tolerance");
    } else if (given.seed) {
        const SeedRead read = read_seed(*given.seed);
        if (!read.is_value) {
            refuse(refusals, "--seed", *given.seed,
                   "not a seed (a whole number, 0 to 18446744073709551615)");
        } else {
            design.seed = read.value;
        }
    }
}

// Whether a wiper load (ohms) builds step 2, whose divider value limit (kOhm) is the largest:
// the check made in kOhm on the record the ladder calculation will take, as R2 needs it.
bool load_builds(double source, double load_ohm, double db, double limit) {
    return ladder_record(source, load_ohm, db, 0).wiper_load > limit;
}

// The refusal of a wiper load not above the divider value of step 2 of the record, in kOhm:
// one that names the smallest load that builds, as the check finds it.
std::string load_refusal(const std::string& load_text, double source, double db, double limit) {
    const auto builds = [&](double load_ohm) { return load_builds(source, load_ohm, db, limit); };
    // Below the source where figures enough make it so: a bound at the source would hide
    // that a load below it builds.
    const double bound = resistance_bound(limit * OHMS_PER_KOHM, source, builds);
    const std::string head = "--load " + load_text + " is too small for a " +
                             resistance_text(source) + " source at " + formats::shortest_text(db) +
                             " dB per step: the wiper load must be ";
    if (bound <= RESISTANCE_HIGHEST_OHM && builds(bound)) {
        return head + "at least " + resistance_text(bound);
    }
    // A step so small that its divider value is the source itself, at the top of the range.
    return head + "above " + resistance_text(limit * OHMS_PER_KOHM) + ", beyond the range " +
           resistance_range_text();
}

// The design of the texts given, or the refusals that stand in its way.
void read_design(const GivenTexts& given, CommandLine& line) {
    std::vector<std::string>& refusals = line.refusals;
    const auto source = resistance(given.source, "--source", refusals);
    const auto load = resistance(given.load, "--load", refusals);
    const auto db = decibels(given.db, refusals);
    const auto steps = count(given.steps, refusals);
    const auto format = output_format(given.format, refusals);
    read_further_options(given, format, line.design, refusals);
    for (const auto& [text, option] :
         {std::pair{&given.source, "--source"}, std::pair{&given.load, "--load"},
          std::pair{&given.db, "--db"}, std::pair{&given.steps, "--steps"}}) {
        if (!*text && !given.is_unsettled(option)) {
            refusals.push_back(std::string(option) +
                               " is missing: a design from the command line needs --source, "
                               "--load, --db and --steps");
        }
    }
    // A single position has no step, so any wiper load builds it; a count not known may be
    // that one.
    if (source && load && db && !(steps && *steps == 1) &&
        !(!given.steps && given.is_unsettled("--steps"))) {
        // Step 2 has the largest divider value; a wiper load not above it gives a negative
        // or infinite R2 there. The count, which may be missing, does not enter it.
        const double limit = step_divider_value(ladder_record(*source, *load, *db, 0), 2);
        if (!load_builds(*source, *load, *db, limit)) {
            refusals.push_back(load_refusal(*given.load, *source, *db, limit));
        }
    }
    if (!refusals.empty()) {
        return;
    }
    line.request = Request::design;
    line.design.source_ohm = *source;
    line.design.load_ohm = *load;
    line.design.db_per_step = *db;
    line.design.steps = *steps;
    line.design.format = *format;
}

}  // namespace

CommandLine read_command_line(int argc, char* const* argv) {
    CommandLine line;
    GivenTexts given;
    bool help = false;
    bool version = false;
    std::vector<std::string> refusals;
    // Our own messages, one line each; getopt's would differ in form.
    opterr = 0;
    optind = 0;  // from the start, also when called again (tests, the fuzzer)
    // In order ("-"): every argument is returned where it stands, the ones that are no option
    // as code 1, so that optind before a call is the argument that the call reads.
    int code = 0;
    int refused_cluster = -1;
    // The argument after a refused unknown or ambiguous option, taken as its value when it
    // does not begin with a dash, and so not refused again.
    int value_of_refused = -1;
    const auto refuse_option = [&](int index) {
        OptionGuess guess = guess_option(argv[index]);
        refusals.push_back(std::move(guess.refusal));
        for (const option* meant : guess.meant) {
            given.unsettled.push_back("--" + std::string(meant->name));
        }
        if (std::string_view(argv[index]).find('=') == std::string_view::npos) {
            value_of_refused = index + 1;
        }
    };
    for (int reading = 1; (code = getopt_long(argc, argv, "-:h", LONG_OPTIONS, nullptr)) != -1;
         reading = optind) {
        const char* value = optarg;
        switch (code) {
            case 1:
                if (reading != value_of_refused || value[0] == '-') {
                    refusals.push_back(unknown_argument(value));
                }
                break;
            case OPTION_HELP:
                help = true;
                break;
            case OPTION_VERSION:
                version = true;
                break;
            case OPTION_SOURCE:
                given.source = value;
                break;
            case OPTION_LOAD:
                given.load = value;
                break;
            case OPTION_DB:
                given.db = value;
                break;
            case OPTION_STEPS:
                given.steps = value;
                break;
            case OPTION_FORMAT:
                given.format = value;
                break;
            case OPTION_SERIES:
                given.series = value;
                break;
            case OPTION_BUILD:
                given.build = value;
                break;
            case OPTION_COMBINE:
                given.combine = true;
                break;
            case OPTION_CHANNELS:
                given.channels = value;
                break;
            case OPTION_PARTS:
                given.parts = true;
                break;
            case OPTION_TOLERANCE:
                given.tolerance = value;
                break;
            case OPTION_TRIALS:
                given.trials = value;
                break;
            case OPTION_SEED:
                given.seed = value;
                break;
            case ':':
                // Only a long option takes a value, so optopt names it.
                refusals.push_back(std::string(argv[optind - 1]) + " needs a value");
                given.unsettled.push_back(option_name(optopt));
                break;
            default:
                // A long option that takes no value but was given one (--combine=1) comes
                // by its code; a letter of a cluster such as -source names the whole
                // argument, once.
                if (const option* taken = optopt != 0 ? long_option_of(optopt) : nullptr) {
                    refusals.push_back("--" + std::string(taken->name) +
                                       " takes no value: " + quote_argument(argv[optind - 1]));
                } else if (optopt != 0) {
                    if (reading != refused_cluster) {
                        refuse_option(reading);
                        refused_cluster = reading;
                    }
                } else {
                    // An unknown or ambiguous long option, which getopt has stepped over.
                    refuse_option(optind - 1);
                }
                break;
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
    } else if (const auto option = given.design_only_option();
               option && !given.any_design_unsettled()) {
        const auto& [name, text] = *option;
        std::string refusal(name);
        if (text->has_value()) {
            refusal.append(" ").append(quote_argument(**text)).append(":");
        }
        line.refusals.push_back(
            refusal.append(" goes with a design from the command line "
                           "(--source, --load, --db and --steps)"));
    }
    if (!line.refusals.empty()) {
        line.request = Request::refused;
        return line;
    }
    if (version) {
        line.request = Request::version;
    }
    return line;
}

}  // namespace attenuator::cli

namespace attenuator::cli {

// The limits and defaults that the usage text states in figures.
static_assert(RESISTANCE_BOUND == 1000.0);
static_assert(RESISTANCE_LOWEST_OHM == 1.0 && RESISTANCE_HIGHEST_OHM == 10e6);
static_assert(STEP_DB_BOUND == 20.0 && STEP_DB_LOWEST == 1e-300 && MAX_STEPS == 64);
static_assert(standard::LOWEST_VALUE == 1.0 && standard::HIGHEST_VALUE == 10e6);
static_assert(tolerance::MAX_TOLERANCE_PERCENT == 20.0);
static_assert(TRIALS_MIN == 100 && TRIALS_MAX == 10000000 && DEFAULT_TRIALS == 100000);
static_assert(DEFAULT_SEED == 1);

std::string_view usage_text() noexcept {
    return "Usage: attenuator [-h | --help | --version]\n"
           "       attenuator --source R --load R --db D --steps N [--format F]\n"
           "                  [--series S [--build B] [--combine] [--channels N] [--parts]]\n"
           "                  [--tolerance P [--trials N] [--seed S]]\n"
           "\n"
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
           "is printed on the default printer through the print spooler (lp).\n"
           "\n"
           "With the four design options it designs at once, asks nothing, reads no input:\n"
           "  --source R     source loading resistance in ohms, 1 to 10M\n"
           "  --load R       wiper load resistance in ohms, 1 to 10M; it must be above the\n"
           "                 source times 10^(-D/20), or R2 is not positive\n"
           "  --db D         attenuation per step in dB (3, 1.5, 0.5dB), 1e-300 or more and\n"
           "                 below 20\n"
           "  --steps N      number of switch positions, 1 to 64\n"
           "  --format F     report (the printed report's text, the default), csv (RFC\n"
           "                 4180, one row per position, ohms) or json\n"
           "Resistances as they are written on schematics: 470, 470R, 4R7, 4k7, 4.7k, 10K,\n"
           "2M2, or with an exponent, 1e4 (no multiplier then). A value is the whole\n"
           "argument. Words (report, E24, ladder) may be written in any letter case.\n"
           "\n"
           "Standard values (IEC 60063), with a design from the command line:\n"
           "  --series S     choose the resistors from E6, E12, E24, E48, E96 or E192\n"
           "                 (1 ohm to 10M), show what they really do and the parts list\n"
           "  --build B      ladder (a two-deck switch, each position its own R1 and R2;\n"
           "                 the default) or string (one string of series resistors\n"
           "                 between the contacts, each position its own R2)\n"
           "  --combine      let any resistor be two values in series or in parallel\n"
           "  --channels N   the parts list for N channels (1, the default; 2 for stereo)\n"
           "  --parts        with --format csv: the parts list instead of the positions\n"
           "\n"
           "Tolerance, with a design from the command line:\n"
           "  --tolerance P  every resistor within +-P percent (1, 0.1, 1%; above 0, at\n"
           "                 most 20): the chosen standard values with --series, else the\n"
           "                 ideal values. Gives the exact worst case and, of random\n"
           "                 builds, the 99% interval of the attenuation and of the input\n"
           "                 resistance and the 99th percentile of the difference between\n"
           "                 two channels. Each resistor is drawn uniformly within its\n"
           "                 band: a maker guarantees the band, not the shape inside it.\n"
           "  --trials N     random stereo builds (100000, the default; 100 to 10000000)\n"
           "  --seed S       the generator's seed (1, the default): the same arguments\n"
           "                 give the same output\n"
           "\n"
           "Options:\n"
           "  -h, --help   print this help and exit\n"
           "  --version    print the version and exit\n"
           "\n"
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
}

}  // namespace attenuator::cli
