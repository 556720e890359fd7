#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "cli/value_text.h"
#include "command_design/position_table.h"
#include "ladder/attenuator_design.h"
#include "number_checks.h"

namespace attenuator::cli {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// read_command_line on the arguments after the program's name, from an argv that getopt may
// permute, as it may the real one.
CommandLine read(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "attenuator");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return read_command_line(static_cast<int>(arguments.size()), argv.data());
}

std::string joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        text += text.empty() ? "[" : " [";
        text += argument;
        text += ']';
    }
    return text;
}

std::string lines(const std::vector<std::string>& refusals) {
    std::string text;
    for (const std::string& refusal : refusals) {
        text += refusal + "\n";
    }
    return text;
}

using testing::hex_float;

const std::vector<std::string> FIVE_STEPS = {"--source", "10k", "--load",  "100k",
                                             "--db",     "3",   "--steps", "5"};

std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(ReadCommandLine, WithoutArgumentsIsTheDialogue) {
    const CommandLine line = read({});
    EXPECT_EQ(line.request, Request::dialogue);
    EXPECT_TRUE(line.refusals.empty());
}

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
        const CommandLine line = read(arguments);
        EXPECT_EQ(line.request, Request::help) << joined(arguments);
        EXPECT_TRUE(line.refusals.empty()) << joined(arguments);
    }
    // After "--" nothing is an option any more.
    EXPECT_EQ(read({"--", "--help"}).request, Request::refused);
}

TEST(ReadCommandLine, VersionUnlessAnArgumentIsRefused) {
    EXPECT_EQ(read({"--version"}).request, Request::version);
    EXPECT_EQ(read({"--vers"}).request, Request::version);
    const CommandLine refused = read({"--version", "--bogus"});
    EXPECT_EQ(refused.request, Request::refused);
    EXPECT_EQ(refused.refusals.size(), 1u) << lines(refused.refusals);
}

// The design values that the arguments give.
struct ExpectedDesign {
    double source_ohm;
    double load_ohm;
    double db_per_step;
    int steps;
    OutputFormat format;
};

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
        {{"--sou", "10k", "--lo", "100k", "--d", "3", "--st", "5", "--fo", "json"},
         {10000.0, 100000.0, 3.0, 5, OutputFormat::json}},
        // The last of a repeated option counts.
        {with(FIVE_STEPS, {"--steps", "7", "--format", "json", "--format", "csv"}),
         {10000.0, 100000.0, 3.0, 7, OutputFormat::csv}},
        // Values next to the limits.
        {{"--source", "999999.9999999999", "--load", "999999.9999999999", "--db", "19.99999",
          "--steps", "64"},
         {999999.9999999999, 999999.9999999999, 19.99999, 64, OutputFormat::report}},
        {{"--source", "1e-3", "--load", "1", "--db", "1e-9", "--steps", "2"},
         {0.001, 1.0, 1e-9, 2, OutputFormat::report}},
    };
    for (const auto& [arguments, expected] : cases) {
        const CommandLine line = read(arguments);
        ASSERT_EQ(line.request, Request::design) << joined(arguments) << "\n"
                                                 << lines(line.refusals);
        EXPECT_EQ(line.design.source_ohm, expected.source_ohm) << joined(arguments);
        EXPECT_EQ(line.design.load_ohm, expected.load_ohm) << joined(arguments);
        EXPECT_EQ(line.design.db_per_step, expected.db_per_step) << joined(arguments);
        EXPECT_EQ(line.design.steps, expected.steps) << joined(arguments);
        EXPECT_EQ(line.design.format, expected.format) << joined(arguments);
    }
}

const char* const NOT_A_RESISTANCE =
    ": not a resistance (ohms, optionally with k or M: 470, 4k7, 4.7k, 10k, 2M2, 1e4)";
const char* const RESISTANCE_RANGE = ": out of range (above 0 and below 1M)";
const char* const MISSING =
    " is missing: a design from the command line needs --source, --load, --db and --steps";
const char* const SEE_HELP = " (see 'attenuator --help')";

std::vector<std::string> replaced(std::vector<std::string> arguments, const std::string& option,
                                  const std::string& value) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == option) {
            arguments[i + 1] = value;
        }
    }
    return arguments;
}

// Every refused argument: one line that names the option, the text given and the rule.
TEST(ReadCommandLine, RefusesEachArgumentInOneLineWithItsRule) {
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
        {replaced(FIVE_STEPS, "--source", "1M"), {std::string("--source '1M'") + RESISTANCE_RANGE}},
        {replaced(FIVE_STEPS, "--source", "1e400"),
         {std::string("--source '1e400'") + RESISTANCE_RANGE}},
        {replaced(FIVE_STEPS, "--load", "1000k"),
         {std::string("--load '1000k'") + RESISTANCE_RANGE}},
        // A value that starts with a dash is still the option's value.
        {replaced(FIVE_STEPS, "--load", "-5k"), {std::string("--load '-5k'") + RESISTANCE_RANGE}},
        // A refused source leaves no limit to check the load against.
        {{"--source", "2M2", "--load", "100", "--db", "19", "--steps", "64"},
         {std::string("--source '2M2'") + RESISTANCE_RANGE}},
        // So small that it is no resistance at all in the ladder's kOhm.
        {replaced(FIVE_STEPS, "--source", "1e-322"),
         {std::string("--source '1e-322'") + RESISTANCE_RANGE}},
        {replaced(FIVE_STEPS, "--load", "1e-322"),
         {std::string("--load '1e-322'") + RESISTANCE_RANGE}},
        // Attenuations.
        {replaced(FIVE_STEPS, "--db", "3 dB"),
         {"--db '3 dB': not an attenuation (a number of dB: 3, 1.5, 0.75dB)"}},
        {replaced(FIVE_STEPS, "--db", "3dBm"),
         {"--db '3dBm': not an attenuation (a number of dB: 3, 1.5, 0.75dB)"}},
        {replaced(FIVE_STEPS, "--db", "20"), {"--db '20': out of range (above 0 and below 20 dB)"}},
        {replaced(FIVE_STEPS, "--db", "0dB"),
         {"--db '0dB': out of range (above 0 and below 20 dB)"}},
        {replaced(FIVE_STEPS, "--db", "-3"), {"--db '-3': out of range (above 0 and below 20 dB)"}},
        // Steps.
        {replaced(FIVE_STEPS, "--steps", "5.0"), {"--steps '5.0': not a whole number"}},
        {replaced(FIVE_STEPS, "--steps", "+5"), {"--steps '+5': not a whole number"}},
        {replaced(FIVE_STEPS, "--steps", "0"), {"--steps '0': out of range (1 to 64)"}},
        {replaced(FIVE_STEPS, "--steps", "65"), {"--steps '65': out of range (1 to 64)"}},
        {replaced(FIVE_STEPS, "--steps", "99999999999"),
         {"--steps '99999999999': out of range (1 to 64)"}},
        // Formats.
        {with(FIVE_STEPS, {"--format", "xml"}),
         {"--format 'xml': not a format (report, csv or json)"}},
        {with(FIVE_STEPS, {"--format=CSV"}),
         {"--format 'CSV': not a format (report, csv or json)"}},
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
        {{"--s", "10k"},
         {std::string("unknown argument '--s'") + SEE_HELP,
          std::string("unknown argument '10k'") + SEE_HELP}},
        {{"-source", "10k"},
         {std::string("unknown argument '-source'") + SEE_HELP,
          std::string("unknown argument '10k'") + SEE_HELP}},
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
          "--steps 'w': not a whole number", "--format 'v': not a format (report, csv or json)"}},
    };
    for (const auto& [arguments, expected] : cases) {
        const CommandLine line = read(arguments);
        EXPECT_EQ(line.request, Request::refused) << joined(arguments);
        EXPECT_EQ(lines(line.refusals), lines(expected)) << joined(arguments);
        for (const std::string& refusal : line.refusals) {
            EXPECT_EQ(refusal.find_first_of("\n\r\x1b"), std::string::npos) << refusal;
        }
    }
}

TEST(ReadCommandLine, RefusesADesignWhoseShuntWouldNotBePositive) {
    const struct {
        std::vector<std::string> arguments;
        const char* expected;
    } cases[] = {
        {replaced(FIVE_STEPS, "--load", "1k"),
         "--load 1k is too small for a 10k source at 3 dB per step: the wiper load must be above "
         "7.08k"},
        {{"--source=4k7", "--load=2.2e3", "--db=1.5dB", "--steps=10"},
         "--load 2.2e3 is too small for a 4.7k source at 1.5 dB per step: the wiper load must be "
         "above 3.96k"},
        {{"--source", "1e4", "--load", "9k", "--db", "0.5", "--steps", "3"},
         "--load 9k is too small for a 10k source at 0.5 dB per step: the wiper load must be "
         "above 9.45k"},
        {{"--source", "470", "--load", "47", "--db", "6", "--steps", "2"},
         "--load 47 is too small for a 470 source at 6 dB per step: the wiper load must be above "
         "236"},
        // A limit just under the source takes the figures that keep the bound below it.
        {{"--source", "999999", "--load", "999.8k", "--db", "0.001", "--steps", "3"},
         "--load 999.8k is too small for a 999.999k source at 0.001 dB per step: the wiper load "
         "must be above 999.9k"},
        {{"--source", "1k", "--load", "999", "--db", "0.001", "--steps", "3"},
         "--load 999 is too small for a 1k source at 0.001 dB per step: the wiper load must be "
         "above 999.9"},
    };
    for (const auto& [arguments, expected] : cases) {
        const CommandLine line = read(arguments);
        EXPECT_EQ(line.request, Request::refused) << joined(arguments);
        EXPECT_EQ(lines(line.refusals), std::string(expected) + "\n") << joined(arguments);
    }
    // The named bound builds.
    for (const auto& [source, load] : {std::pair{"999999", "999.9k"}, std::pair{"1k", "999.9"}}) {
        const CommandLine above =
            read({"--source", source, "--load", load, "--db", "0.001", "--steps", "3"});
        EXPECT_EQ(above.request, Request::design) << lines(above.refusals);
    }
    // One position has no step: the wiper is at the input, and any load builds it.
    const CommandLine single = read(replaced(replaced(FIVE_STEPS, "--load", "1k"), "--steps", "1"));
    EXPECT_EQ(single.request, Request::design) << lines(single.refusals);
}

// The divider value of step 2 in kOhm, as the ladder computes it: the wiper load must be above.
double step_two_limit(double source_ohm, double db) {
    const double q = std::pow(10.0, -((1.0 * db) / 20.0));
    return (source_ohm / 1000.0) * q;
}

std::string exact_text(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

TEST(ReadCommandLine, RefusesUpToTheLimitAndAcceptsJustAbove) {
    const struct {
        double source_ohm;
        double db;
    } cases[] = {
        {10000.0, 3.0},   {4700.0, 1.5}, {1000.0, 0.1},
        {999999.0, 19.9}, {22.0, 6.0},   {100000.0, 1e-6},
    };
    for (const auto& [source_ohm, db] : cases) {
        const double limit = step_two_limit(source_ohm, db);
        AttenuatorDesign record{};
        record.source_load = source_ohm / 1000.0;
        record.step_db = db;
        ASSERT_EQ(limit, step_divider_value(record, 2));
        // The largest load in ohms that is not above the limit in kOhm, and the next double.
        double at_most = limit * 1000.0;
        while (at_most / 1000.0 > limit) {
            at_most = std::nextafter(at_most, 0.0);
        }
        while (std::nextafter(at_most, INF) / 1000.0 <= limit) {
            at_most = std::nextafter(at_most, INF);
        }
        const double above = std::nextafter(at_most, INF);
        const std::vector<std::string> base = {
            "--source", exact_text(source_ohm), "--db", exact_text(db), "--steps", "3"};

        const CommandLine refused = read(with(base, {"--load", exact_text(at_most)}));
        ASSERT_EQ(refused.request, Request::refused) << hex_float(at_most);
        ASSERT_EQ(refused.refusals.size(), 1u) << lines(refused.refusals);
        const std::string& message = refused.refusals[0];
        const std::string head = "--load " + exact_text(at_most) + " is too small for a " +
                                 resistance_text(source_ohm) + " source at ";
        EXPECT_EQ(message.substr(0, head.size()), head) << message;
        const std::string bound_text = message.substr(message.rfind(' ') + 1);
        const ValueRead bound = read_resistance(bound_text);
        ASSERT_TRUE(bound.is_value) << message;
        EXPECT_GE(bound.value, limit * 1000.0) << message;

        const CommandLine accepted = read(with(base, {"--load", exact_text(above)}));
        ASSERT_EQ(accepted.request, Request::design)
            << hex_float(above) << lines(accepted.refusals);
        EXPECT_EQ(accepted.design.load_ohm, above);
        // The shunt of step 2 is then positive and finite, if huge.
        const auto ideal =
            command_design::compute_ideal_design({source_ohm, above, db, accepted.design.steps});
        ASSERT_TRUE(ideal.positions.at(1).r2_ohm.has_value());
        EXPECT_GT(*ideal.positions[1].r2_ohm, 0.0) << hex_float(above);
        EXPECT_TRUE(std::isfinite(*ideal.positions[1].r2_ohm)) << hex_float(above);

        // Any load above the bound that the message names passes.
        const CommandLine above_bound =
            read(with(base, {"--load", exact_text(std::nextafter(bound.value, INF))}));
        EXPECT_EQ(above_bound.request, Request::design) << message;
    }
}

TEST(ReadCommandLine, ReadsAgainFromTheStartEachTime) {
    // A refused cluster, a value left missing and a design: no call leaves getopt's state to
    // the next.
    EXPECT_EQ(read({"-xyz"}).request, Request::refused);
    EXPECT_EQ(read({"--source"}).request, Request::refused);
    EXPECT_EQ(read(FIVE_STEPS).request, Request::design);
    EXPECT_EQ(read({"-hx"}).request, Request::help);
    EXPECT_EQ(read({}).request, Request::dialogue);
    EXPECT_EQ(read(FIVE_STEPS).request, Request::design);
}

}  // namespace
}  // namespace attenuator::cli
