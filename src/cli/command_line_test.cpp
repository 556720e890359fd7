/*
 * Checks read_command_line from outside: small helpers turn a list of strings into an argv, call
 * the reader, and the tests compare the request, the design's fields or the exact text of the
 * refusals. Most tests run a table of argument lists through one loop, built from a shared valid
 * design by appending options or swapping a value. The wording and order of the refusals are
 * compared in full, so a changed message or a new option shows up here. The last large tests close
 * the circle: they take the wiper load bound out of a refusal, pass it back as an argument and
 * expect a design.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cli/resistance_text.h"
#include "cli/value_text.h"
#include "command_design/position_table.h"
#include "ladder/attenuator_design.h"
#include "number_checks.h"

namespace attenuator::cli {
namespace {

// The direction given to std::nextafter when a test wants the next larger double.
constexpr double INF = std::numeric_limits<double>::infinity();

using command_design::OutputFormat;
using Build = topology::BuildKind;

// read_command_line on the arguments after the program's name, from an argv that getopt may
// permute, as it may the real one.
CommandLine read(std::vector<std::string> arguments) {
    // The name takes slot 0 because getopt begins at argv[1]. With no arguments the reader
    // therefore still sees argc 1, as in a real start without arguments.
    arguments.insert(arguments.begin(), "attenuator");
    // These pointers go into the strings' own buffers, so `arguments` must not grow or be
    // reordered after the loop: a reallocation would leave them dangling. The parameter is taken
    // by value so that the buffers are writable and last until the call has returned.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    // An argv ends with a null pointer that argc does not count. For the eight strings of
    // FIVE_STEPS, argc is 9 and the vector holds 10 pointers, which is why the count below comes
    // from `arguments` and not from `argv`.
    argv.push_back(nullptr);
    return read_command_line(static_cast<int>(arguments.size()), argv.data());
}

// Names a case in failure output. The brackets keep the borders of arguments visible, also for an
// empty one or one with a space: {"--source", "10 k"} becomes "[--source] [10 k]", which plain
// joining would show as three words.
std::string joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        text += text.empty() ? "[" : " [";
        text += argument;
        text += ']';
    }
    return text;
}

// Puts the refusals into one text so that a single comparison covers their number, order and
// wording. Each line ends with a break, the last one too, so expected texts need that final break
// as well; no refusals give an empty string.
std::string lines(const std::vector<std::string>& refusals) {
    std::string text;
    for (const std::string& refusal : refusals) {
        text += refusal + "\n";
    }
    return text;
}

// The arguments read, checked to be refused with exactly the lines `expected`.
CommandLine expect_refused(const std::vector<std::string>& arguments, const std::string& expected) {
    // The checks here are EXPECT and not ASSERT because googletest's ASSERT macros return without
    // a value and so compile only in functions returning void. The line is handed back even after
    // a failure, for callers with more to check.
    CommandLine line = read(arguments);
    EXPECT_EQ(line.request, Request::refused) << joined(arguments);
    EXPECT_EQ(lines(line.refusals), expected) << joined(arguments);
    return line;
}

// Arguments refused with one line (several where the line holds breaks), as expected.
struct Refused {
    // The arguments without the program's name, which read() puts in front.
    std::vector<std::string> arguments;
    // The expected text without its final line break, which expect_each_refused adds. Two refusals
    // are written as one literal with a break between them.
    const char* expected;
};

// Serves cases that need nothing beyond the text of their refusals. One break is added per case,
// not per refusal: "a\nb" becomes "a\nb\n", just what lines() makes of the two refusals a and b.
void expect_each_refused(std::initializer_list<Refused> cases) {
    for (const Refused& refused : cases) {
        expect_refused(refused.arguments, std::string(refused.expected) + "\n");
    }
}

using testing::hex_float;

// The valid design most cases start from. Each option and its value are separate elements, which
// replaced() relies on. The load is far above the 7.08k that a 10k source needs at 3 dB per step,
// so an unrelated case does not trip over the wiper load check.
const std::vector<std::string> FIVE_STEPS = {"--source", "10k", "--load",  "100k",
                                             "--db",     "3",   "--steps", "5"};

// Works on a copy, so the shared base stays as it is. What is added comes last and the last of a
// repeated option counts: with(FIVE_STEPS, {"--steps", "7"}) gives 7 steps although the base says
// 5.
std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(ReadCommandLine, WithoutArgumentsIsTheDialogue) {
    const CommandLine line = read({});
    EXPECT_EQ(line.request, Request::dialogue);
    EXPECT_TRUE(line.refusals.empty());
    EXPECT_FALSE(line.dialogue_sections);
}

// The builder's options alone: the dialogue with their sections, read as a design's are.
TEST(ReadCommandLine, TheBuildersOptionsAloneGoToTheDialogue) {
    // One builder's option is enough to switch the sections on. The tolerance was not given and
    // must stay an empty optional, so that it can be told from a tolerance that was set.
    const CommandLine plain = read({"--series", "e24"});
    EXPECT_EQ(plain.request, Request::dialogue);
    EXPECT_TRUE(plain.dialogue_sections);
    EXPECT_EQ(plain.design.series, standard::Series::e24);
    EXPECT_FALSE(plain.design.tolerance_pct.has_value());

    // One value for each of the builder's options that can stand together here. The series is in
    // capitals while the case above has small letters, and the level and the tolerance carry their
    // units.
    const CommandLine full = read({"--series", "E12", "--build", "string", "--combine", "--slack",
                                   "0.1", "--window", "3", "--channels", "2", "--level", "775mV",
                                   "--tolerance", "0.5%", "--trials", "500", "--seed", "9"});
    EXPECT_EQ(full.request, Request::dialogue);
    EXPECT_TRUE(full.dialogue_sections);
    EXPECT_EQ(full.design.series, standard::Series::e12);
    EXPECT_EQ(full.design.build, Build::string);
    EXPECT_TRUE(full.design.combine);
    EXPECT_EQ(full.design.slack_db, 0.1);
    EXPECT_EQ(full.design.window, 3);
    EXPECT_EQ(full.design.channels, 2);
    // The prefix and unit are taken into account: 775mV is held as 0.775 V. The comparison is
    // exact, so the reader has to arrive at the same double as the literal, not merely at one
    // close to it.
    EXPECT_EQ(full.design.level_v, 0.775);
    EXPECT_EQ(full.design.tolerance_pct, 0.5);
    EXPECT_EQ(full.design.trials, 500);
    EXPECT_EQ(full.design.seed, 9U);
    // Not among the options given, so it stays empty instead of taking a default at this stage.
    EXPECT_FALSE(full.design.threads.has_value());
    // With a full design in front, --tolerance and --threads no longer lead to the dialogue but to
    // the design itself.
    const CommandLine threaded = read(with(FIVE_STEPS, {"--tolerance", "1", "--threads", "3"}));
    EXPECT_EQ(threaded.request, Request::design) << lines(threaded.refusals);
    EXPECT_EQ(threaded.design.threads, 3);
    // The upper end of the range is included; the table further down refuses 1025.
    EXPECT_EQ(read({"--tolerance", "1", "--threads", "1024"}).design.threads, 1024);

    // The combination that --assignment needs: a stock file and the CSV format, without --parts.
    // The refused cases below each break one of these conditions.
    const CommandLine assigned = read(with(
        FIVE_STEPS, {"--series", "E24", "--stock", "s.csv", "--assignment", "--format", "csv"}));
    EXPECT_EQ(assigned.request, Request::design) << lines(assigned.refusals);
    EXPECT_TRUE(assigned.design.assignment);
    EXPECT_EQ(assigned.design.stock_file, "s.csv");

    // In the report format --match needs standard values, two channels or more and a tolerance.
    // The unit may follow the number directly, so 0.05dB is read as 0.05.
    const CommandLine matched = read(with(FIVE_STEPS, {"--series", "E24", "--channels", "2",
                                                       "--tolerance", "1", "--match", "0.05dB"}));
    EXPECT_EQ(matched.request, Request::design) << lines(matched.refusals);
    EXPECT_EQ(matched.design.match_db, 0.05);
    // The same estimate in CSV, which also needs --parts. Its value of 10 is the upper end and is
    // still taken, while 10.000001 is refused below.
    const CommandLine matched_csv =
        read(with(FIVE_STEPS, {"--series", "E24", "--channels", "3", "--tolerance", "1", "--match",
                               "10", "--format", "csv", "--parts"}));
    EXPECT_EQ(matched_csv.request, Request::design) << lines(matched_csv.refusals);
    EXPECT_EQ(matched_csv.design.match_db, 10.0);

    // A tolerance without a series also counts as a builder's option: the sections are switched on
    // and the series stays empty.
    const CommandLine tolerance = read({"--tolerance", "1"});
    EXPECT_EQ(tolerance.request, Request::dialogue);
    EXPECT_TRUE(tolerance.dialogue_sections);
    EXPECT_FALSE(tolerance.design.series.has_value());

    // What goes with a design alone is refused, one line each in the table's order, the rest
    // still read.
    expect_refused({"--series", "E24", "--parts", "--format", "json", "--build", "relay", "--mute",
                    "--combine"},
                   "--mute goes with a design from the command line (--source, --load, --db and "
                   "--steps)\n"
                   "--format 'json': goes with a design from the command line (--source, "
                   "--load, --db and --steps)\n"
                   "--build 'relay': goes with a design from the command line (--source, "
                   "--load, --db and --stages)\n"
                   "--parts goes with a design from the command line (--source, --load, --db and "
                   "--steps)\n");
    // Most of these cases take an accepted set of options and break one condition, so that a
    // single rule answers. Where two options depend on the same absent one, each has its own line:
    // --channels and --match without --series give two refusals. When changing a rule, check that
    // it does not start to answer in a neighbouring case as well.
    expect_each_refused({
        {{"--channels", "2"}, "--channels goes with standard values (--series E6 ... E192)"},
        // The parts list alone is for a spreadsheet; the other formats hold it or show none.
        {with(FIVE_STEPS, {"--series", "E24", "--parts", "--format", "json"}),
         "--parts goes with --format csv (report and JSON hold the parts list anyway)"},
        {with(FIVE_STEPS, {"--series", "E24", "--parts"}),
         "--parts goes with --format csv (report and JSON hold the parts list anyway)"},
        {with(FIVE_STEPS, {"--series", "E24", "--parts", "--format", "SVG"}),
         "--parts goes with --format csv (the picture has no parts list)"},
        // The assignment is the stock's, and a table of the CSV of its own.
        {with(FIVE_STEPS, {"--series", "E24", "--assignment", "--format", "csv"}),
         "--assignment goes with --stock"},
        {with(FIVE_STEPS, {"--series", "E24", "--stock", "s.csv", "--assignment", "--parts",
                           "--format", "csv"}),
         "--assignment does not go with --parts: each is a table of the CSV of its own"},
        {with(FIVE_STEPS, {"--series", "E24", "--stock", "s.csv", "--assignment"}),
         "--assignment goes with --format csv (report and JSON hold the assignment anyway)"},
        {with(FIVE_STEPS, {"--stock-only", "--stock", "s.csv", "--assignment", "--format", "svg"}),
         "--assignment goes with --format csv (the picture has no assignment)"},
        // The estimate is of standard values, of pieces within a tolerance, for two channels or
        // more, written where a format holds it; the stock is what is at hand already.
        {with(FIVE_STEPS, {"--series", "E24", "--channels", "2", "--match", "0.05"}),
         "--match goes with --tolerance, the tolerance of the pieces to buy"},
        {with(FIVE_STEPS, {"--channels", "2", "--tolerance", "1", "--match", "0.05"}),
         "--channels goes with standard values (--series E6 ... E192)\n"
         "--match goes with standard values (--series E6 ... E192)"},
        {with(FIVE_STEPS, {"--series", "E24", "--tolerance", "1", "--match", "0.05"}),
         "--match goes with --channels 2 or more: it matches channels"},
        {with(FIVE_STEPS, {"--series", "E24", "--channels", "2", "--tolerance", "1", "--stock",
                           "s.csv", "--match", "0.05"}),
         "--match does not go with --stock: it estimates what to buy, not what is on hand"},
        {with(FIVE_STEPS, {"--series", "E24", "--channels", "2", "--tolerance", "1", "--match",
                           "0.05", "--format", "svg"}),
         "--match goes with --format report, csv or json (the picture has no buy estimate)"},
        {with(FIVE_STEPS, {"--series", "E24", "--channels", "2", "--tolerance", "1", "--match",
                           "0.05", "--format", "csv"}),
         "--match with --format csv goes with --parts (the parts list's buy_to_match holds the "
         "estimate)"},
        {with(FIVE_STEPS,
              {"--series", "E24", "--channels", "2", "--tolerance", "1", "--match", "0"}),
         "--match '0': out of range (above 0 and at most 10 dB)"},
        {with(FIVE_STEPS,
              {"--series", "E24", "--channels", "2", "--tolerance", "1", "--match", "10.000001"}),
         "--match '10.000001': out of range (above 0 and at most 10 dB)"},
        {with(FIVE_STEPS,
              {"--series", "E24", "--channels", "2", "--tolerance", "1", "--match", "a bit"}),
         "--match 'a bit': not a match (a number of dB: 0.05, 0.1dB)"},
        // A refused count of channels takes no second line.
        {with(FIVE_STEPS,
              {"--series", "E24", "--channels", "two", "--tolerance", "1", "--match", "0.05"}),
         "--channels 'two': not a whole number"},
        {{"--tolerance", "1", "--seed", "x"},
         "--seed 'x': not a seed (a whole number, 0 to 18446744073709551615)"},
        {with(FIVE_STEPS, {"--threads", "4"}), "--threads goes with --tolerance"},
        {with(FIVE_STEPS, {"--tolerance", "1", "--threads", "0"}),
         "--threads '0': out of range (1 to 1024)"},
        {with(FIVE_STEPS, {"--tolerance", "1", "--threads", "1025"}),
         "--threads '1025': out of range (1 to 1024)"},
        {with(FIVE_STEPS, {"--tolerance", "1", "--threads", "all"}),
         "--threads 'all': not a whole number"},
        {{"--series", "E24", "--build", "strings"},
         "--build 'strings': not a build (ladder, string or relay)"},
    });
}

// Help is found even where the rest could not be read: behind an unknown option, in front of an
// option without its value, or inside a cluster such as -hx, whose x is no option. The position
// does not matter either, as the first and last options of the lists show.
TEST(ReadCommandLine, HelpWinsOverEverything) {
    const std::vector<std::string> cases[] = {
        {"--help"},
        {"-h"},
        {"--hel"},
        {"-hh"},
        {"-hx"},
        {"--version", "--help"},
        {"--bogus", "--help"},
        {"stray", "-h"},
        {"--source", "10 k", "--steps", "99", "--help"},
        {"--source=nothing", "-h", "--load"},
        with(FIVE_STEPS, {"--help"}),
        with(FIVE_STEPS, {"--format", "xml", "--help"}),
        {"--help", "--source", "10k", "--load", "1k", "--db", "3", "--steps", "5"},
    };
    for (const auto& arguments : cases) {
        // The refusals that the other arguments would bring have to be dropped and not just
        // outvoted. "--source '10 k'" is refused by itself, yet with --help the list is empty.
        const CommandLine line = read(arguments);
        EXPECT_EQ(line.request, Request::help) << joined(arguments);
        EXPECT_TRUE(line.refusals.empty()) << joined(arguments);
    }
    // After "--" nothing is an option any more.
    EXPECT_EQ(read({"--", "--help"}).request, Request::refused);
}

// The version ranks below a refusal and the help above it: --version with --bogus is refused,
// while --version with --help in the test before gives the help.
TEST(ReadCommandLine, VersionUnlessAnArgumentIsRefused) {
    EXPECT_EQ(read({"--version"}).request, Request::version);
    EXPECT_EQ(read({"--vers"}).request, Request::version);
    const CommandLine refused = read({"--version", "--bogus"});
    EXPECT_EQ(refused.request, Request::refused);
    // Exactly one line, for --bogus; the valid --version adds none, and neither does the absent
    // design.
    EXPECT_EQ(refused.refusals.size(), 1u) << lines(refused.refusals);
}

// The design values that the arguments give.
struct ExpectedDesign {
    // In ohms after the prefix has been applied, so 4k7 on the command line is 4700.0 here.
    double source_ohm;
    double load_ohm;
    double db_per_step;
    int steps;
    // The report where no --format is given.
    OutputFormat format;
};

// Both spellings, separate and with an equals sign, have to lead to the same fields, also when
// mixed in one call and given in another order.
TEST(ReadCommandLine, DesignFromTheArgumentsInEitherForm) {
    const struct {
        std::vector<std::string> arguments;
        ExpectedDesign expected;
    } cases[] = {
        {FIVE_STEPS, {10000.0, 100000.0, 3.0, 5, OutputFormat::report}},
        {{"--source=10k", "--load=100k", "--db=3", "--steps=5"},
         {10000.0, 100000.0, 3.0, 5, OutputFormat::report}},
        {{"--steps", "64", "--db=1dB", "--load", "220K", "--source=4k7", "--format=csv"},
         {4700.0, 220000.0, 1.0, 64, OutputFormat::csv}},
        {{"--source", "470R", "--load", "1e4", "--db", "0.75dB", "--steps", "1", "--format",
          "json"},
         {470.0, 10000.0, 0.75, 1, OutputFormat::json}},
        {with(FIVE_STEPS, {"--format", "report"}),
         {10000.0, 100000.0, 3.0, 5, OutputFormat::report}},
        // Unique abbreviations, as getopt_long takes them.
        {{"--sou", "10k", "--lo", "100k", "--d", "3", "--ste", "5", "--fo", "json"},
         {10000.0, 100000.0, 3.0, 5, OutputFormat::json}},
        // The last of a repeated option counts.
        {with(FIVE_STEPS, {"--steps", "7", "--format", "json", "--format", "csv"}),
         {10000.0, 100000.0, 3.0, 7, OutputFormat::csv}},
        // Values at the limits.
        {{"--source", "10M", "--load", "10M", "--db", "19.99999", "--steps", "64"},
         {10e6, 10e6, 19.99999, 64, OutputFormat::report}},
        {{"--source", "1R", "--load", "1", "--db", "1e-9", "--steps", "2"},
         {1.0, 1.0, 1e-9, 2, OutputFormat::report}},
    };
    // The last case is narrow on purpose. At 1e-9 dB the factor 10^(-5e-11) is about 1 - 1.15e-10,
    // which a double still tells from 1, so the limit lies just below the 1 ohm load and the
    // design builds. A coarser calculation would refuse it.
    for (const auto& [arguments, expected] : cases) {
        const CommandLine line = read(arguments);
        // Stops at the first refused case, since the fields of a refused line say nothing about
        // the values read. The refusals are printed because they name the cause.
        ASSERT_EQ(line.request, Request::design) << joined(arguments) << "\n"
                                                 << lines(line.refusals);
        // Exact comparisons of doubles, here and for the load and the step: the text must be
        // converted to the nearest double as the compiler does with the literal, without an error
        // left over from scaling by k or M.
        EXPECT_EQ(line.design.source_ohm, expected.source_ohm) << joined(arguments);
        EXPECT_EQ(line.design.load_ohm, expected.load_ohm) << joined(arguments);
        EXPECT_EQ(line.design.db_per_step, expected.db_per_step) << joined(arguments);
        EXPECT_EQ(line.design.steps, expected.steps) << joined(arguments);
        EXPECT_EQ(line.design.format, expected.format) << joined(arguments);
    }
}

// The tail of a refusal, behind the option and the quoted text. It is a plain pointer, so one side
// of each concatenation has to be a std::string.
const char* const NOT_A_RESISTANCE =
    ": not a resistance (ohms, optionally with k or M: 470, 4k7, 4.7k, 10k, 2M2, 1e4)";
// Both ends belong to the range: 1 and 10M are accepted in the resistance test, and their nearest
// neighbours outside are refused.
const char* const RESISTANCE_RANGE = ": out of range (1 to 10M)";
// Follows the name of one missing option. Several missing options give this line several times,
// once for each name, in the order --source, --load, --db, --steps.
const char* const MISSING =
    " is missing: a design from the command line needs --source, --load, --db and --steps (or "
    "--law in place of --db and --steps)";
// Ends the refusals of unknown and ambiguous options. A refused value does not carry it, because
// its line already states the rule.
const char* const SEE_HELP = " (see 'attenuator --help')";

// Swaps the value behind an option in a copy of the list. It knows only the form with separate
// elements: "--load=2.2e3" is not matched, and an option that is not there leaves the list
// unchanged without any complaint.
std::vector<std::string> replaced(std::vector<std::string> arguments, const std::string& option,
                                  const std::string& value) {
    // Compares i + 1 with the size instead of i with size() - 1, which would wrap round to a huge
    // number for an empty list. It also keeps an option in last place, which has no value, from
    // being written past the end.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == option) {
            arguments[i + 1] = value;
        }
    }
    return arguments;
}

// The source and the wiper load over the range of the standard series, both ends included;
// the dialogue keeps its own limits.
TEST(ReadCommandLine, TakesResistancesFromOneOhmToTenMegohm) {
    // The long decimals are the doubles next to the limits. Near 10 million doubles are about
    // 1.9e-9 apart, so 9999999.999999998 is the last one inside and 10000000.000000002 the first
    // outside; 0.9999999999999999 is the one just below 1. Texts such as 1e400, too large for a
    // double, count as numbers out of range and not as text that is no resistance.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"1", true},
        {"1R", true},
        {"1R0", true},
        {"1e0", true},
        {"0.001k", true},
        {"10M", true},
        {"10000k", true},
        {"1e7", true},
        {"9999999.999999998", true},
        {"999999", true},
        {"1M", true},
        {"0.99", false},
        {"0R99", false},
        {"0.9999999999999999", false},
        {"0", false},
        {"-1", false},
        {"10.1M", false},
        {"10000000.000000002", false},
        {"10M1", false},
        {"1e400", false},
        {"1e-322", false},
    };
    // Each text goes through both options, so the source and the load cannot drift apart in their
    // limits. With --steps 1 there is no lower limit for the load that depends on the source,
    // which leaves the range as the only rule at work.
    for (const auto& [text, accepted] : cases) {
        for (const char* option : {"--source", "--load"}) {
            // A load that builds with any source in range, a source that any load builds.
            const std::vector<std::string> arguments =
                replaced(replaced(FIVE_STEPS, "--steps", "1"), option, text);
            const CommandLine line = read(arguments);
            if (accepted) {
                EXPECT_EQ(line.request, Request::design) << joined(arguments) << "\n"
                                                         << lines(line.refusals);
                // The option is a char pointer, so it is made a string first; comparing it
                // directly with the literal would compare addresses.
                const double value = std::string(option) == "--source" ? line.design.source_ohm
                                                                       : line.design.load_ohm;
                // Measured against the shared reader and not against a number in the table: the
                // option has to pass on exactly what read_resistance makes of the text, for
                // instance 1.0 for 1R0.
                EXPECT_EQ(value, read_resistance(text).value) << joined(arguments);
            } else {
                // The whole text of the refusals, so this also shows that a value out of range
                // brings no second line about the wiper load.
                EXPECT_EQ(lines(line.refusals),
                          std::string(option) + " '" + text + "': out of range (1 to 10M)\n")
                    << joined(arguments);
            }
        }
    }
}

// Every word value (a format, a series, a build) in any letter case; a refused one is shown
// as it was given.
TEST(ReadCommandLine, TakesWordValuesInAnyLetterCase) {
    // The expected values include what was not given: an empty series, the ladder build and the
    // report format are the state without the option.
    const struct {
        std::vector<std::string> more;
        OutputFormat format;
        std::optional<standard::Series> series;
        Build build;
    } accepted[] = {
        {{"--format", "CSV"}, OutputFormat::csv, std::nullopt, Build::ladder},
        {{"--format=Json"}, OutputFormat::json, std::nullopt, Build::ladder},
        {{"--format", "REPORT"}, OutputFormat::report, std::nullopt, Build::ladder},
        {{"--series", "e24"}, OutputFormat::report, standard::Series::e24, Build::ladder},
        {{"--series", "E192", "--build", "STRING"},
         OutputFormat::report,
         standard::Series::e192,
         Build::string},
        {{"--series", "e6", "--build", "Ladder", "--format", "cSv", "--parts"},
         OutputFormat::csv,
         standard::Series::e6,
         Build::ladder},
        {{"--tolerance", "1", "--build", "String"},
         OutputFormat::report,
         std::nullopt,
         Build::string},
    };
    // The loop compares format, series and build in each case, so an option that disturbs one of
    // the other two is noticed.
    for (const auto& [more, format, series, build] : accepted) {
        const CommandLine line = read(with(FIVE_STEPS, more));
        ASSERT_EQ(line.request, Request::design) << joined(more) << "\n" << lines(line.refusals);
        EXPECT_EQ(line.design.format, format) << joined(more);
        EXPECT_EQ(line.design.series, series) << joined(more);
        EXPECT_EQ(line.design.build, build) << joined(more);
    }
    // Only the case of letters is forgiven, not space: "CSV " with a blank behind it is refused.
    // The two bytes of the long s are shown in octal, 0xc5 as \305 and 0xbf as \277, and the plain
    // letters behind them in ordinary quotes.
    const struct {
        std::vector<std::string> more;
        const char* expected;
    } refused[] = {
        {{"--format", "XML"}, "--format 'XML': not a format (report, csv, json or svg)"},
        {{"--format", "CSV "}, "--format 'CSV ': not a format (report, csv, json or svg)"},
        {{"--series", "E10"}, "--series 'E10': not a series (E6, E12, E24, E48, E96 or E192)"},
        {{"--series", "e24", "--build", "Spiral"},
         "--build 'Spiral': not a build (ladder, string or relay)"},
        // Only A to Z fold, in every locale: the long s is no s.
        {{"--series", "e24", "--build", "\xc5\xbftring"},
         "--build $'\\305\\277''tring': not a build (ladder, string or relay)"},
    };
    for (const auto& [more, expected] : refused) {
        const CommandLine line = read(with(FIVE_STEPS, more));
        EXPECT_EQ(lines(line.refusals), std::string(expected) + "\n") << joined(more);
    }
}

// Every refused argument: one line that names the option, the text given and the rule.
TEST(ReadCommandLine, RefusesEachArgumentInOneLineWithItsRule) {
    // The expected refusals are a list here because one call can bring several. The order matters:
    // unknown arguments come first, even one that stands last like the 'u' of the final case, then
    // the options in a fixed order and not in the order typed. An option whose value is absent
    // gets its own line and is not reported as missing too.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    } cases[] = {
        // Resistances.
        {replaced(FIVE_STEPS, "--source", "10 k"),
         {std::string("--source '10 k'") + NOT_A_RESISTANCE}},
        {replaced(FIVE_STEPS, "--source", "4,7k"),
         {std::string("--source '4,7k'") + NOT_A_RESISTANCE}},
        {replaced(FIVE_STEPS, "--source", ""), {std::string("--source ''") + NOT_A_RESISTANCE}},
        {replaced(FIVE_STEPS, "--load", "10kOhm"),
         {std::string("--load '10kOhm'") + NOT_A_RESISTANCE}},
        {replaced(FIVE_STEPS, "--load", "it's"),
         {std::string("--load 'it'\\''s'") + NOT_A_RESISTANCE}},
        {replaced(FIVE_STEPS, "--load", "4k7\n"),
         {std::string("--load '4k7'$'\\n'") + NOT_A_RESISTANCE}},
        {replaced(FIVE_STEPS, "--source", "\x1b[2J"),
         {std::string("--source $'\\e''[2J'") + NOT_A_RESISTANCE}},
        {replaced(FIVE_STEPS, "--source", "0"), {std::string("--source '0'") + RESISTANCE_RANGE}},
        {replaced(FIVE_STEPS, "--source", "-4k7"),
         {std::string("--source '-4k7'") + RESISTANCE_RANGE}},
        {replaced(FIVE_STEPS, "--source", "0.99"),
         {std::string("--source '0.99'") + RESISTANCE_RANGE}},
        {replaced(FIVE_STEPS, "--source", "10.1M"),
         {std::string("--source '10.1M'") + RESISTANCE_RANGE}},
        {replaced(FIVE_STEPS, "--source", "1e400"),
         {std::string("--source '1e400'") + RESISTANCE_RANGE}},
        {replaced(FIVE_STEPS, "--load", "10001k"),
         {std::string("--load '10001k'") + RESISTANCE_RANGE}},
        // A value that starts with a dash is still the option's value.
        {replaced(FIVE_STEPS, "--load", "-5k"), {std::string("--load '-5k'") + RESISTANCE_RANGE}},
        // A refused source leaves no limit to check the load against.
        {{"--source", "22M", "--load", "100", "--db", "19", "--steps", "64"},
         {std::string("--source '22M'") + RESISTANCE_RANGE}},
        {replaced(FIVE_STEPS, "--source", "1e-322"),
         {std::string("--source '1e-322'") + RESISTANCE_RANGE}},
        {replaced(FIVE_STEPS, "--load", "1e-322"),
         {std::string("--load '1e-322'") + RESISTANCE_RANGE}},
        // Attenuations.
        {replaced(FIVE_STEPS, "--db", "3 dB"),
         {"--db '3 dB': not an attenuation (a number of dB: 3, 1.5, 0.75dB)"}},
        {replaced(FIVE_STEPS, "--db", "3dBm"),
         {"--db '3dBm': not an attenuation (a number of dB: 3, 1.5, 0.75dB)"}},
        {replaced(FIVE_STEPS, "--db", "20"),
         {"--db '20': out of range (at least 1e-300 and below 20 dB)"}},
        {replaced(FIVE_STEPS, "--db", "0dB"),
         {"--db '0dB': out of range (at least 1e-300 and below 20 dB)"}},
        {replaced(FIVE_STEPS, "--db", "-3"),
         {"--db '-3': out of range (at least 1e-300 and below 20 dB)"}},
        // A subnormal step would leave the string build a resistor without a finite
        // conductance.
        {replaced(FIVE_STEPS, "--db", "4.9e-324"),
         {"--db '4.9e-324': out of range (at least 1e-300 and below 20 dB)"}},
        {replaced(FIVE_STEPS, "--db", "9.9e-301"),
         {"--db '9.9e-301': out of range (at least 1e-300 and below 20 dB)"}},
        // Steps.
        {replaced(FIVE_STEPS, "--steps", "5.0"), {"--steps '5.0': not a whole number"}},
        {replaced(FIVE_STEPS, "--steps", "+5"), {"--steps '+5': not a whole number"}},
        {replaced(FIVE_STEPS, "--steps", "0"), {"--steps '0': out of range (1 to 64)"}},
        {replaced(FIVE_STEPS, "--steps", "65"), {"--steps '65': out of range (1 to 64)"}},
        {replaced(FIVE_STEPS, "--steps", "99999999999"),
         {"--steps '99999999999': out of range (1 to 64)"}},
        // Formats.
        {with(FIVE_STEPS, {"--format", "xml"}),
         {"--format 'xml': not a format (report, csv, json or svg)"}},
        {{"--format", "csv"},
         {"--format 'csv': goes with a design from the command line (--source, --load, --db "
          "and --steps)"}},
        // Missing options and values.
        {{"--source", "10k"},
         {std::string("--load") + MISSING, std::string("--db") + MISSING,
          std::string("--steps") + MISSING}},
        {{"--steps", "5", "--format", "json"},
         {std::string("--source") + MISSING, std::string("--load") + MISSING,
          std::string("--db") + MISSING}},
        {{"--load", "100k", "--db", "3", "--steps", "5", "--source"}, {"--source needs a value"}},
        {with(FIVE_STEPS, {"--format"}), {"--format needs a value"}},
        {{"--source"}, {"--source needs a value"}},
        // Unknown arguments.
        {{"--bogus"}, {std::string("unknown argument '--bogus'") + SEE_HELP}},
        {with(FIVE_STEPS, {"stray"}), {std::string("unknown argument 'stray'") + SEE_HELP}},
        {{"-x"}, {std::string("unknown argument '-x'") + SEE_HELP}},
        {{"-xy", "-z"},
         {std::string("unknown argument '-xy'") + SEE_HELP,
          std::string("unknown argument '-z'") + SEE_HELP}},
        {{"--", "--help"}, {std::string("unknown argument '--help'") + SEE_HELP}},
        {{"\t"}, {std::string("unknown argument $'\\t'") + SEE_HELP}},
        {{"--help=yes"}, {"--help takes no value: '--help=yes'"}},
        {{"--version=2"}, {"--version takes no value: '--version=2'"}},
        // Several at once: each its own line, unknown arguments first.
        {{"--source", "x", "--load", "y", "--db", "z", "--steps", "w", "--format", "v", "u"},
         {std::string("unknown argument 'u'") + SEE_HELP,
          std::string("--source 'x'") + NOT_A_RESISTANCE,
          std::string("--load 'y'") + NOT_A_RESISTANCE,
          "--db 'z': not an attenuation (a number of dB: 3, 1.5, 0.75dB)",
          "--steps 'w': not a whole number",
          "--format 'v': not a format (report, csv, json or svg)"}},
    };
    // The given text is expected back in the quoting of a shell: an apostrophe as '\'' between two
    // quoted parts, a line break as $'\n' and the escape character as $'\e'. The refusals can then
    // be printed without passing control characters on to the terminal.
    for (const auto& [arguments, expected] : cases) {
        const CommandLine line = expect_refused(arguments, lines(expected));
        // The comparison of the joined text cannot see this: one refusal "a\nb" and two refusals a
        // and b give the same text. Looking at each refusal by itself shows that none holds a
        // break or a raw escape character.
        for (const std::string& refusal : line.refusals) {
            EXPECT_EQ(refusal.find_first_of("\n\r\x1b"), std::string::npos) << refusal;
        }
    }
}

// The options that begin with --s, in the order in which the reader names them. An added or
// renamed option with this beginning changes the list, and the case for -s below spells the same
// names out once more.
const char* const AMBIGUOUS_S =
    ": it could be --source, --steps, --stages, --series, --slack, --stock, --stock-only or --seed";

// An ambiguous or misspelt option: one line that names the options it could be, and the
// argument behind it, unless it begins with a dash, taken as its value; nothing that follows
// from the option being unknown (another missing, or going with it).
TEST(ReadCommandLine, RefusesAnAmbiguousOrMisspeltOptionInOneLine) {
    // Two things are tested together: which names are offered, and which further lines stay away.
    // In {"--se", "1"} the 1 is taken as the value and not reported as a stray argument, and in
    // the --sereis cases --combine and --channels bring no complaint that a series is absent.
    // Refusals that do not hang on the unclear option, such as a missing --db beside --sorce, must
    // still appear.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    } cases[] = {
        {{"--s", "10k"}, {std::string("ambiguous option '--s'") + AMBIGUOUS_S + SEE_HELP}},
        {{"--s", "10k", "--load", "100k", "--db", "3", "--steps", "5"},
         {std::string("ambiguous option '--s'") + AMBIGUOUS_S + SEE_HELP}},
        {{"--s=10k", "--load", "100k", "--db", "3", "--steps", "5"},
         {std::string("ambiguous option '--s=10k'") + AMBIGUOUS_S + SEE_HELP}},
        {with(FIVE_STEPS, {"--se", "1", "--tolerance", "1"}),
         {std::string("ambiguous option '--se': it could be --series or --seed") + SEE_HELP}},
        {{"--t", "1"},
         {std::string("ambiguous option '--t': it could be --tolerance, --trials or --threads") +
          SEE_HELP}},
        {with(FIVE_STEPS, {"--sereis", "E24"}),
         {std::string("unknown argument '--sereis': did you mean --series?") + SEE_HELP}},
        {{"--sereis", "E24"},
         {std::string("unknown argument '--sereis': did you mean --series?") + SEE_HELP}},
        // What goes with the option meant follows from it: no line for that.
        {with(FIVE_STEPS,
              {"--sereis", "E24", "--combine", "--channels", "2", "--parts", "--format", "csv"}),
         {std::string("unknown argument '--sereis': did you mean --series?") + SEE_HELP}},
        {with(FIVE_STEPS, {"--tolerence=1", "--trials", "1000", "--build", "string"}),
         {std::string("unknown argument '--tolerence=1': did you mean --tolerance?") + SEE_HELP}},
        {with(FIVE_STEPS, {"--series", "E24", "--parts", "--formt", "csv"}),
         {std::string("unknown argument '--formt': did you mean --format?") + SEE_HELP}},
        {{"--sorce", "10k", "--format", "csv"},
         {std::string("unknown argument '--sorce': did you mean --source?") + SEE_HELP}},
        // The count not known, the load may be one for a single position.
        {{"--source", "10k", "--load", "1k", "--db", "3", "--stpes", "1"},
         {std::string("unknown argument '--stpes': did you mean --steps?") + SEE_HELP}},
        {{"--source", "10k", "--load", "1k", "--db", "3", "--steps"}, {"--steps needs a value"}},
        // What does not follow from it is still refused.
        {{"--sorce", "10k", "--load", "100k"},
         {std::string("unknown argument '--sorce': did you mean --source?") + SEE_HELP,
          std::string("--db") + MISSING, std::string("--steps") + MISSING}},
        {with(replaced(FIVE_STEPS, "--load", "1k"), {"--sereis", "E24"}),
         {std::string("unknown argument '--sereis': did you mean --series?") + SEE_HELP,
          "--load 1k is too small for a 10k source at 3 dB per step: the wiper load must be at "
          "least 7.08k"}},
        // As near to several: each named.
        {{"--steeds", "1"},
         {std::string("unknown argument '--steeds': did you mean --steps or --seed?") + SEE_HELP}},
        {{"--hepl"}, {std::string("unknown argument '--hepl': did you mean --help?") + SEE_HELP}},
        {{"--verison"},
         {std::string("unknown argument '--verison': did you mean --version?") + SEE_HELP}},
        // A single dash: the letters of an option meant as one.
        {{"-source", "10k"},
         {std::string("unknown argument '-source': did you mean --source?") + SEE_HELP}},
        {{"-s", "10k"},
         {std::string("unknown argument '-s': did you mean --source, --steps, --stages, "
                      "--series, --slack, --stock, --stock-only or --seed?") +
          SEE_HELP}},
        // Nothing near: no suggestion, and a following value still taken as its own.
        {{"--bogus", "3", "--frobnicate", "x"},
         {std::string("unknown argument '--bogus'") + SEE_HELP,
          std::string("unknown argument '--frobnicate'") + SEE_HELP}},
        {{"--x", "-", "--", "y"},
         {std::string("unknown argument '--x'") + SEE_HELP,
          std::string("unknown argument '-'") + SEE_HELP,
          std::string("unknown argument 'y'") + SEE_HELP}},
        {{"--=10k", "10k"},
         {std::string("unknown argument '--=10k'") + SEE_HELP,
          std::string("unknown argument '10k'") + SEE_HELP}},
        // A value with an equals sign is no following argument; one beginning with a dash is
        // an argument of its own.
        {{"--sereis=E24", "stray"},
         {std::string("unknown argument '--sereis=E24': did you mean --series?") + SEE_HELP,
          std::string("unknown argument 'stray'") + SEE_HELP}},
        {{"--s", "-5k"},
         {std::string("ambiguous option '--s'") + AMBIGUOUS_S + SEE_HELP,
          std::string("unknown argument '-5k'") + SEE_HELP}},
        {{"--bogus", "--s", "1", "-x", "2", "z"},
         {std::string("unknown argument '--bogus'") + SEE_HELP,
          std::string("ambiguous option '--s'") + AMBIGUOUS_S + SEE_HELP,
          std::string("unknown argument '-x'") + SEE_HELP,
          std::string("unknown argument 'z'") + SEE_HELP}},
        // The argument is shown quoted, the options meant by their names.
        {{"--serie\x1b[2Js", "E24"},
         {std::string("unknown argument '--serie'$'\\e''[2Js'") + SEE_HELP}},
        {{"--sereis\x9b", "E24"},
         {std::string("unknown argument '--sereis'$'\\233': did you mean --series?") + SEE_HELP}},
    };
    // The outcome is compared in full, so a suggestion too many fails as surely as one too few.
    // --steeds, for example, is two single-letter edits away from both --steps and --seed, and
    // both have to be named.
    for (const auto& [arguments, expected] : cases) {
        expect_refused(arguments, lines(expected));
    }
}

// A beginning that only one option has is that option, as getopt_long takes it.
TEST(ReadCommandLine, TakesAUniqueBeginningOfAnOption) {
    // Short beginnings of many options in one call. --see needs its third letter because --se fits
    // --series as well, and --ste because --st fits --stages and --stock. --co takes no value, so
    // the --ch behind it is read as the next option. A new option that shares one of these
    // beginnings makes it ambiguous and fails this test.
    const CommandLine line =
        read({"--so", "4k7",  "--lo",  "47k",  "--d",  "1",      "--ste", "24",
              "--f",  "json", "--ser", "E24",  "--b",  "string", "--co",  "--ch",
              "2",    "--to", "1",     "--tr", "1000", "--see",  "7"});
    // Stops here if one beginning was not understood; the refusals printed then name it.
    ASSERT_EQ(line.request, Request::design) << lines(line.refusals);
    EXPECT_EQ(line.design.source_ohm, 4700.0);
    EXPECT_EQ(line.design.load_ohm, 47000.0);
    EXPECT_EQ(line.design.db_per_step, 1.0);
    EXPECT_EQ(line.design.steps, 24);
    EXPECT_EQ(line.design.format, OutputFormat::json);
    EXPECT_EQ(line.design.series, standard::Series::e24);
    EXPECT_EQ(line.design.build, Build::string);
    EXPECT_TRUE(line.design.combine);
    EXPECT_EQ(line.design.channels, 2);
    EXPECT_EQ(line.design.tolerance_pct, 1.0);
    EXPECT_EQ(line.design.trials, 1000);
    EXPECT_EQ(line.design.seed, 7u);
    // Tried in a call of its own because --parts goes with CSV alone, and the call above asks for
    // JSON.
    EXPECT_TRUE(
        read(with(FIVE_STEPS, {"--series", "E24", "--format", "csv", "--pa"})).design.parts);
}

// The relay build designs on its own, with --stages in place of --steps and a load not
// below the source; what does not go with it is refused in one line each.
TEST(ReadCommandLine, TheRelayBuildDesignsOnItsOwn) {
    // A valid relay design that the cases below extend or override. Six stages stand for 2^6 = 64
    // codes, so there is no --steps in it, and the build is written in mixed case in passing.
    const std::vector<std::string> relay = {"--source", "10k",     "--load", "100k",     "--db",
                                            "1",        "--build", "Relay",  "--stages", "6"};
    const CommandLine line = read(relay);
    ASSERT_EQ(line.request, Request::design) << lines(line.refusals);
    EXPECT_EQ(line.design.build, Build::relay);
    EXPECT_EQ(line.design.stages, 6);
    // The count of steps stays at 0 for this build; the number of positions follows from the
    // stages alone.
    EXPECT_EQ(line.design.steps, 0);
    EXPECT_EQ(line.design.db_per_step, 1.0);
    // A load equal to the source is the lowest one accepted, and 2 is the smallest number of
    // stages. The table below refuses 9k99 for the same 10k source.
    EXPECT_EQ(
        read({"--source", "10k", "--load", "10k", "--db", "1", "--build", "relay", "--stages", "2"})
            .request,
        Request::design);
    // The options for choosing standard values work for the relay build as they do for the rotary
    // ones.
    const CommandLine chosen = read(with(relay, {"--series", "e96", "--combine", "--window", "3"}));
    ASSERT_EQ(chosen.request, Request::design) << lines(chosen.refusals);
    EXPECT_EQ(chosen.design.series, standard::Series::e96);
    EXPECT_TRUE(chosen.design.combine);
    EXPECT_EQ(chosen.design.window, 3);
    // A tolerance with the ideal values or with standard ones.
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{"--tolerance", "0.1", "--trials", "500", "--seed", "9"},
          std::vector<std::string>{"--series", "E24", "--tolerance", "1"}}) {
        // Runs once without a series and once with one, so the tolerance must not depend on
        // standard values having been chosen.
        const CommandLine analysed = read(with(relay, more));
        ASSERT_EQ(analysed.request, Request::design) << lines(analysed.refusals);
        EXPECT_EQ(analysed.design.build, Build::relay);
        EXPECT_TRUE(analysed.design.tolerance_pct.has_value());
    }
    // In the cases that add --stages 9 or 1 to the base, the later value replaces the 6, so only
    // the range is at fault. A missing --stages is one line that names the relay design's own set
    // of options, and --steps is not asked for.
    expect_each_refused({
        {with(relay, {"--steps", "5"}),
         "--steps does not go with --build relay: its positions are the 2^N codes of --stages"},
        {with(FIVE_STEPS, {"--stages", "4"}), "--stages goes with --build relay"},
        {{"--source", "10k", "--load", "100k", "--db", "1", "--build", "relay"},
         "--stages is missing: a relay design needs --source, --load, --db and --stages"},
        {with(relay, {"--stages", "9"}), "--stages '9': out of range (2 to 8)"},
        {with(relay, {"--stages", "1"}), "--stages '1': out of range (2 to 8)"},
        {{"--source", "10k", "--load", "9k99", "--db", "1", "--build", "relay", "--stages", "3"},
         "--load 9k99 is below the 10k source: a relay build's wiper load must be at least the "
         "source load, which its termination in parallel with the load makes up"},
        {{"--stages", "3"},
         "--stages '3': goes with a design from the command line (--source, --load, --db and "
         "--stages)"},
    });
}

// A law stands in place of --db and --steps, for the rotary builds only; the wiper load must
// build its least loss above 0 dB.
TEST(ReadCommandLine, ALawGivesEveryPosition) {
    // The law mixes its two forms. 0:2:6 runs from 0 to 6 in steps of 2 and gives 0, 2, 4 and 6;
    // the single values 10 and 20 follow, which makes six positions.
    const std::vector<std::string> law = {"--source", "10k",   "--load",
                                          "100k",     "--law", "0:2:6,10,20"};
    const CommandLine line = read(with(law, {"--series", "E24", "--build", "string"}));
    ASSERT_EQ(line.request, Request::design) << lines(line.refusals);
    // Has to hold before the law is dereferenced in the lines below.
    ASSERT_TRUE(line.design.law.has_value());
    EXPECT_EQ(line.design.law->attenuation_db, (std::vector<double>{0, 2, 4, 6, 10, 20}));
    // The text is kept as it was given and not rebuilt from the list of positions.
    EXPECT_EQ(line.design.law->text, "0:2:6,10,20");
    // With a law neither the count nor the step is filled in, so code that uses the design has to
    // look at the law before it relies on these two fields.
    EXPECT_EQ(line.design.steps, 0);
    EXPECT_EQ(line.design.db_per_step, 0.0);
    EXPECT_EQ(line.design.build, Build::string);
    // A law of 0 dB alone has no loss to check the wiper load at.
    EXPECT_EQ(read({"--source", "10k", "--load", "1", "--law", "0"}).request, Request::design);
    // An option that does not go with the law gets that one line and its value is not judged: --db
    // x brings no word about x being no attenuation. In 0:3:10 the steps reach 9 and then 12, so
    // 10 is missed. The bound for a 1 dB loss is 10k times 10^(-1/20), about 8.913k, stated as
    // 8.92k because rounding down would name a load that is refused.
    expect_each_refused({
        {with(law, {"--db", "2"}),
         "--db does not go with --law, which gives the attenuation of every position"},
        {with(law, {"--steps", "5", "--db", "x"}),
         "--db does not go with --law, which gives the attenuation of every position\n"
         "--steps does not go with --law, which gives the attenuation of every position"},
        {{"--source", "10k", "--load", "100k", "--law", "0,2,1"},
         "--law '0,2,1': not rising: 1 after 2"},
        {{"--source", "10k", "--load", "100k", "--law", "0:3:10"},
         "--law '0:3:10': '0:3:10': steps of 3 dB from 0 miss 10"},
        {{"--source", "10k", "--law", "0:2:10"},
         "--load is missing: a design from the command line needs --source, --load and --law"},
        {{"--law", "0:2:10"},
         "--source is missing: a design from the command line needs --source, --load and "
         "--law\n"
         "--load is missing: a design from the command line needs --source, --load and --law"},
        {{"--source", "10k", "--load", "100k", "--db", "1", "--build", "relay", "--stages", "3",
          "--law", "0,1"},
         "--law does not go with --build relay: its positions are the 2^N codes of --stages, in "
         "steps of --db"},
        // --l may have meant --law, which is refused for that alone.
        {{"--source", "10k", "--build", "relay", "--stages", "3", "--l", "100k"},
         "ambiguous option '--l': it could be --load, --law or --level (see 'attenuator --help')\n"
         "--db is missing: a relay design needs --source, --load, --db and --stages"},
        // The least loss, not the first: a law from 0 dB is checked at its second position.
        {{"--source", "10k", "--load", "8k", "--law", "0,1,2"},
         "--load 8k is too small for a 10k source at the law's least loss, 1 dB: the wiper load "
         "must be at least 8.92k"},
        {{"--source", "10k", "--load", "8k", "--law", "1,2"},
         "--load 8k is too small for a 10k source at the law's least loss, 1 dB: the wiper load "
         "must be at least 8.92k"},
    });
}

TEST(ReadCommandLine, AMuteFollowsEitherFormAndCountsAmongThePositions) {
    // The mute is a flag beside the steps: their number stays 5 although the switch then has one
    // position more.
    const CommandLine steps = read(with(FIVE_STEPS, {"--mute"}));
    ASSERT_EQ(steps.request, Request::design) << lines(steps.refusals);
    EXPECT_TRUE(steps.design.mute);
    EXPECT_EQ(steps.design.steps, 5);
    // Without the option the flag is off.
    EXPECT_FALSE(read(FIVE_STEPS).design.mute);
    // Ends with the option itself, so the first element that with() adds is the law's text.
    const std::vector<std::string> law = {"--source", "10k", "--load", "100k", "--law"};
    // The law's own mute and --mute are one mute position, named once.
    for (const auto& arguments : {with(law, {"0:2:6,mute"}), with(law, {"0:2:6", "--mute"}),
                                  with(law, {"0:2:6,mute", "--mute"})}) {
        const CommandLine line = read(arguments);
        ASSERT_EQ(line.request, Request::design) << lines(line.refusals);
        EXPECT_TRUE(line.design.mute) << joined(arguments);
        // The mute has no entry among the attenuations. Code that counts the positions of a design
        // has to add one for it: four attenuations here, five positions.
        EXPECT_EQ(line.design.law->attenuation_db, (std::vector<double>{0, 2, 4, 6}));
        // The same text from each of the three ways to ask for it: ",mute" is added where only the
        // option was given, and not added a second time where the law had it already.
        EXPECT_EQ(line.design.law->text, "0:2:6,mute");
    }
    // 63 steps and the mute make exactly the 64 positions allowed.
    EXPECT_EQ(
        read({"--source", "10k", "--load", "100k", "--db", "1", "--steps", "63", "--mute"}).request,
        Request::design);
    // The mute is what goes over the limit here: 64 steps are accepted without it, and 0:1:63 has
    // 64 values by itself, which makes 65 positions with the mute. The wording differs by where
    // the mute was asked for, as a separate option or inside the law.
    expect_each_refused({
        {{"--source", "10k", "--load", "100k", "--db", "1", "--steps", "64", "--mute"},
         "--steps '64' with --mute: at most 64 positions, the mute one among them"},
        {with(law, {"0:1:63", "--mute"}),
         "--law '0:1:63' with --mute: at most 64 positions, the mute one among them"},
        {with(law, {"0:1:63,mute"}), "--law '0:1:63,mute': more than 64 positions"},
        {{"--mute"},
         "--mute goes with a design from the command line (--source, --load, --db and "
         "--steps)"},
    });
}

// The words in front of the bound in a refusal. Two tests cut the message behind them and read the
// rest as a resistance, so the bound has to remain the last thing in that message.
constexpr std::string_view AT_LEAST = "the wiper load must be at least ";

// A load has to be above the divider value of step 2, the source times 10^(-dB/20). For 470 ohms
// and 6 dB that is about 235.6, and the refusal names 236. Bounds are rounded up, mostly to three
// figures; for 999.999k at 0.001 dB the limit is about 999.884k, three figures would give 1000k,
// above the source itself, and so a fourth is used: 999.9k.
TEST(ReadCommandLine, RefusesADesignWhoseShuntWouldNotBePositive) {
    const struct {
        std::vector<std::string> arguments;
        const char* expected;
    } cases[] = {
        {replaced(FIVE_STEPS, "--load", "1k"),
         "--load 1k is too small for a 10k source at 3 dB per step: the wiper load must be at "
         "least 7.08k"},
        {replaced(FIVE_STEPS, "--load", "7.07k"),
         "--load 7.07k is too small for a 10k source at 3 dB per step: the wiper load must be at "
         "least 7.08k"},
        {{"--source=4k7", "--load=2.2e3", "--db=1.5dB", "--steps=10"},
         "--load 2.2e3 is too small for a 4.7k source at 1.5 dB per step: the wiper load must be "
         "at least 3.96k"},
        {{"--source", "1e4", "--load", "9k", "--db", "0.5", "--steps", "3"},
         "--load 9k is too small for a 10k source at 0.5 dB per step: the wiper load must be "
         "at least 9.45k"},
        {{"--source", "470", "--load", "47", "--db", "6", "--steps", "2"},
         "--load 47 is too small for a 470 source at 6 dB per step: the wiper load must be at "
         "least 236"},
        // The ends of the range.
        {{"--source", "10M", "--load", "1M", "--db", "6", "--steps", "2"},
         "--load 1M is too small for a 10M source at 6 dB per step: the wiper load must be at "
         "least 5.02M"},
        {{"--source", "1R5", "--load", "1", "--db", "1", "--steps", "2"},
         "--load 1 is too small for a 1.5 source at 1 dB per step: the wiper load must be at "
         "least 1.34"},
        // A limit just under the source takes the figures that keep the bound below it.
        {{"--source", "999999", "--load", "999.8k", "--db", "0.001", "--steps", "3"},
         "--load 999.8k is too small for a 999.999k source at 0.001 dB per step: the wiper load "
         "must be at least 999.9k"},
        {{"--source", "1k", "--load", "999", "--db", "0.001", "--steps", "3"},
         "--load 999 is too small for a 1k source at 0.001 dB per step: the wiper load must be "
         "at least 999.9"},
        // A limit of three figures exactly, 3.46 kOhm: that load is not above it.
        {{"--source", "4421.5658650993555", "--load", "3.46k", "--db", "2.13", "--steps", "3"},
         "--load 3.46k is too small for a 4.4215658650993555k source at 2.13 dB per step: the "
         "wiper load must be at least 3.47k"},
        // A step so small that the divider value is the source, which here no load exceeds.
        {{"--source", "10M", "--load", "10M", "--db", "1e-300", "--steps", "2"},
         "--load 10M is too small for a 10M source at 1e-300 dB per step: the wiper load must be "
         "above 10M, beyond the range (1 to 10M)"},
    };
    // First the exact refusal, then a second call with the bound taken from the expected text,
    // which has to give a design.
    for (const auto& [arguments, expected] : cases) {
        expect_refused(arguments, std::string(expected) + "\n");
        // The bound named builds.
        const std::string_view message(expected);
        // The last case names no bound to try, as its limit is the end of the range itself; its
        // text says "above" instead, the search finds nothing and the second call is left out.
        if (const auto at = message.find(AT_LEAST); at != std::string_view::npos) {
            const std::string bound(message.substr(at + AT_LEAST.size()));
            std::vector<std::string> at_bound = arguments;
            // The cases spell the load in two ways. This loop changes the form with an equals sign
            // and replaced() below the form with separate elements; whichever does not fit a case
            // leaves its list alone.
            for (std::string& argument : at_bound) {
                if (argument.starts_with("--load=")) {
                    argument = "--load=" + bound;
                }
            }
            at_bound = replaced(at_bound, "--load", bound);
            const CommandLine built = read(at_bound);
            EXPECT_EQ(built.request, Request::design) << joined(at_bound) << "\n"
                                                      << lines(built.refusals);
        }
    }
    // One position has no step: the wiper is at the input, and any load builds it.
    const CommandLine single = read(replaced(replaced(FIVE_STEPS, "--load", "1k"), "--steps", "1"));
    EXPECT_EQ(single.request, Request::design) << lines(single.refusals);
}

// The divider value of step 2 in kOhm, as the ladder computes it: the wiper load must be above.
double step_two_limit(double source_ohm, double db) {
    // For 10000 ohms and 3 dB, q is about 0.7079 and the limit about 7.079 kOhm. The order of the
    // operations matters, because the test compares the result bit for bit with the ladder's own;
    // a rearranged formula may differ in the last digit.
    const double q = std::pow(10.0, -((1.0 * db) / 20.0));
    return (source_ohm / 1000.0) * q;
}

// Writes a double so that reading the text gives the same double again, which needs up to 17
// significant digits. The tests depend on this to place a load exactly on the limit or one double
// beside it. The buffer is ample: the longest result of this format has 24 characters.
std::string exact_text(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The bound a refusal states is one the program takes: given as the load, it builds. Every
// load up to the limit is refused, and the next one up builds.
TEST(ReadCommandLine, StatesABoundThatItAcceptsAndRefusesUpToTheLimit) {
    // The pairs are chosen for the edges of the rounding: large and tiny steps, sources at or near
    // the ends of the range, and limits that are already round numbers.
    const struct {
        double source_ohm;
        double db;
    } cases[] = {
        {10000.0, 3.0},
        {4700.0, 1.5},
        {1000.0, 0.1},
        {999999.0, 19.9},
        {22.0, 6.0},
        {100000.0, 1e-6},
        // The ends of the range.
        {1.5, 1.0},
        {1.2, 0.5},
        {1.0000001, 1e-9},
        {10e6, 19.99},
        {10e6, 0.001},
        {9999999.0, 1e-6},
        {2.2e6, 0.5},
        // Limits of three figures exactly (3.46k, 415, 768k, 700): the load at the limit is
        // not above it, so the bound is the next value up.
        {4421.5658650993555, 2.13},
        {835.69556369289103, 6.08},
        {4595801.0500632543, 15.54},
        {817.70761090292717, 1.35},
    };
    // Each pair is tried with three loads: the largest one not above the limit, the bound that the
    // refusal names, and the next double above the limit.
    for (const auto& [source_ohm, db] : cases) {
        const double limit = step_two_limit(source_ohm, db);
        // The fields not set below are zero. The source goes in as kOhm, unlike the ohms of the
        // command line.
        AttenuatorDesign record{};
        record.source_load = source_ohm / 1000.0;
        record.step_db = db;
        // Ties the formula of this test to the ladder's own. If the two differed, the loads below
        // would lie beside the real edge and the checks would prove nothing, so the test stops
        // here.
        ASSERT_EQ(limit, step_divider_value(record, 2));
        // The largest load in ohms that is not above the limit in kOhm, and the next double.
        double at_most = limit * 1000.0;
        // Scaling by 1000 can round to either side of the limit. This loop steps down until the
        // load, converted back to kOhm, is no longer above it.
        while (at_most / 1000.0 > limit) {
            at_most = std::nextafter(at_most, 0.0);
        }
        // Then up again as far as possible. Neighbouring loads in ohms can give the same quotient
        // in kOhm, and the edge sought is the last of them that is still not above the limit.
        while (std::nextafter(at_most, INF) / 1000.0 <= limit) {
            at_most = std::nextafter(at_most, INF);
        }
        // The smallest load that has to build.
        const double above = std::nextafter(at_most, INF);
        // The load is left out and added by each call. Three steps make sure that there is a step
        // 2, whose divider value sets the limit.
        const std::vector<std::string> base = {
            "--source", exact_text(source_ohm), "--db", exact_text(db), "--steps", "3"};
        const std::string design = exact_text(source_ohm) + " ohms at " + exact_text(db) + " dB";

        const CommandLine refused = read(with(base, {"--load", exact_text(at_most)}));
        // ASSERT, because the lines after it read the first refusal and would go past the end of
        // an empty list.
        ASSERT_EQ(refused.request, Request::refused) << design << ": " << hex_float(at_most);
        ASSERT_EQ(refused.refusals.size(), 1u) << lines(refused.refusals);
        const std::string& message = refused.refusals[0];
        // The load appears as it was typed, here with up to 17 digits, while the source is written
        // anew by resistance_text: 4700 appears as 4.7k.
        const std::string head = "--load " + exact_text(at_most) + " is too small for a " +
                                 resistance_text(source_ohm) + " source at ";
        // Compares the beginning only. substr shortens its result where the message is shorter
        // than the head, so a wrong message gives a readable failure and not an exception.
        EXPECT_EQ(message.substr(0, head.size()), head) << message;
        const auto at = message.find(AT_LEAST);
        ASSERT_NE(at, std::string::npos) << message;
        const std::string bound_text = message.substr(at + AT_LEAST.size());
        // The bound is read by the same function that reads the option, so a bound in a notation
        // the program does not take would fail here.
        const ValueRead bound = read_resistance(bound_text);
        ASSERT_TRUE(bound.is_value) << message;
        // Strictly greater, also where the limit itself is a round number: at a limit of 3.46k the
        // bound must not be 3.46k again. For 10k at 3 dB it is 7080 against about 7079.46.
        EXPECT_GT(bound.value, at_most) << message;

        // The bound as it is written builds.
        const CommandLine at_bound = read(with(base, {"--load", bound_text}));
        // This is the promise made to the user: copying the bound out of the message has to work
        // at once, rounding included.
        EXPECT_EQ(at_bound.request, Request::design) << design << ": " << message << "\n"
                                                     << lines(at_bound.refusals);

        // One double above the limit is already enough. Together with the refusal of at_most this
        // pins the edge down with no gap between the two loads.
        const CommandLine accepted = read(with(base, {"--load", exact_text(above)}));
        ASSERT_EQ(accepted.request, Request::design)
            << design << ": " << hex_float(above) << lines(accepted.refusals);
        // The exact text came back as the same double, so the load that was checked is really the
        // one intended.
        EXPECT_EQ(accepted.design.load_ohm, above);
        // The shunt of step 2 is then positive and finite, if huge.
        const auto ladder =
            command_design::compute_ladder_design({source_ohm, above, db, accepted.design.steps});
        // Index 1 is step 2, as the positions count from 0. The shunt is an optional and has to be
        // present before it is dereferenced below.
        ASSERT_TRUE(ladder.ideal.positions.at(1).r2.has_value());
        // The load is above the limit by a rounding step only, so a slip in the order of the
        // calculation could turn the shunt to zero or below; the next check covers a division that
        // runs to infinity.
        EXPECT_GT(*ladder.ideal.positions[1].r2, 0.0) << hex_float(above);
        EXPECT_TRUE(std::isfinite(*ladder.ideal.positions[1].r2)) << hex_float(above);
    }
}

// getopt keeps its place in static variables, also inside a cluster such as -xyz, so a second call
// in the same process continues from there unless the reader resets it. The other tests call it
// many times and rely on that reset too.
TEST(ReadCommandLine, ReadsAgainFromTheStartEachTime) {
    // A refused cluster, a value left missing and a design: no call leaves getopt's state to
    // the next.
    EXPECT_EQ(read({"-xyz"}).request, Request::refused);
    EXPECT_EQ(read({"--source"}).request, Request::refused);
    // A full design directly after two refusals: an index left over from them would skip some of
    // the options and report them as missing.
    EXPECT_EQ(read(FIVE_STEPS).request, Request::design);
    EXPECT_EQ(read({"-hx"}).request, Request::help);
    EXPECT_EQ(read({}).request, Request::dialogue);
    // Once more after a cluster that ended in help and after a call without arguments, the two
    // ways in which reading can stop early or not begin at all.
    EXPECT_EQ(read(FIVE_STEPS).request, Request::design);
}

}  // namespace
}  // namespace attenuator::cli
