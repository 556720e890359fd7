/*
 * Checks read_step_law against tables of texts: laws it accepts, with their losses, name and mute
 * flag, and laws it refuses, with the exact phrase. Expected losses are written as decimal texts
 * and turned into doubles by strtod, so the comparison does not lean on the range arithmetic under
 * test. expect_accepted makes the shared checks and returns what was read, and the tests for
 * accepted laws add their own on top.
 */
#include "cli/step_law_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace attenuator::cli {
namespace {

// The doubles of decimal texts, as a reader that rounds correctly gives them.
std::vector<double> doubles(const std::vector<std::string>& texts) {
    // A text strtod cannot read becomes 0 without a failure, so the expected texts have to be
    // numbers.
    std::vector<double> values;
    for (const std::string& text : texts) {
        values.push_back(std::strtod(text.c_str(), nullptr));
    }
    return values;
}

// "from", "from + step", ... "to" as decimal texts of whole numbers over a power of ten.
std::vector<std::string> decimal_range(long from, long step, long to, int decimals) {
    // The sums are made in whole numbers, so none is rounded: from 0 to 100 in steps of 25 with 2
    // decimals gives 0e-2, 25e-2, 50e-2, 75e-2 and 100e-2. step must be above 0 or the loop does
    // not end.
    std::vector<std::string> texts;
    for (long units = from; units <= to; units += step) {
        texts.push_back(std::to_string(units) + "e-" + std::to_string(decimals));
    }
    return texts;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct AcceptedLaw {
    std::string text;
    std::vector<std::string> losses;  // each the decimal the law's loss is the double of
    std::string named;                // the law as the report names it
};

// The law read from accepted's text, checked to give its losses and its name.
LawRead expect_accepted(const AcceptedLaw& accepted) {
    SCOPED_TRACE(accepted.text);
    LawRead read = read_step_law(accepted.text);
    // EXPECT_TRUE lets the function go on after a failure, so the law is tested again before it is
    // used.
    EXPECT_TRUE(read.law.has_value()) << read.refusal;
    if (read.law) {
        // The doubles are compared exactly, with no tolerance, so a sum one bit off fails.
        EXPECT_EQ(read.law->attenuation_db, doubles(accepted.losses));
        EXPECT_EQ(read.law->text, accepted.named);
    }
    return read;
}

TEST(ReadStepLaw, ReadsEveryLossAsTheDoubleOfItsDecimal) {
    // Several rows sit at a limit: 1259.5 lies just below the bound of 1260, 0:1:63 fills all 64
    // positions, and 1e-300 as a first loss is exactly the smallest step above 0.
    const AcceptedLaw cases[] = {
        // A kit's law: 2 dB steps, then coarser ones.
        {"0:2:34,38,42,46,50,60",
         joined(decimal_range(0, 2, 34, 0), {"38", "42", "46", "50", "60"}),
         "0:2:34,38,42,46,50,60"},
        // The range's sums are decimal: 0.3 itself, not 0.1 + 0.1 + 0.1.
        {"0:0.1:1", decimal_range(0, 1, 10, 1), "0:0.1:1"},
        {"0:0.25:1,2:2:6", joined(decimal_range(0, 25, 100, 2), {"2", "4", "6"}), "0:0.25:1,2:2:6"},
        // Numbers as --db takes them, named in their shortest form.
        {"1.5dB,3.0DB,4.50", {"1.5", "3", "4.5"}, "1.5,3,4.5"},
        {"0", {"0"}, "0"},
        {"-0,1", {"0", "1"}, "0,1"},
        {"1e-300,1", {"1e-300", "1"}, "1e-300,1"},
        {"0:1e-3:5e-3", decimal_range(0, 1, 5, 3), "0:0.001:0.005"},
        {"1259.5", {"1259.5"}, "1259.5"},
        {"0:1:63", decimal_range(0, 1, 63, 0), "0:1:63"},
    };
    for (const AcceptedLaw& accepted : cases) {
        const LawRead read = expect_accepted(accepted);
        // -0 equals 0 in the comparison of the losses, so the sign of the first one is tested
        // apart; the row -0,1 depends on it.
        EXPECT_TRUE(read.law && !std::signbit(read.law->attenuation_db.front())) << accepted.text;
    }
}

TEST(ReadStepLaw, AMuteEntryEndsTheLawWithoutALossOfItsOwn) {
    const AcceptedLaw cases[] = {
        {"0:2:34,38,42,46,50,60,mute",
         joined(decimal_range(0, 2, 34, 0), {"38", "42", "46", "50", "60"}),
         "0:2:34,38,42,46,50,60,mute"},
        {"3,mute", {"3"}, "3,mute"},
        // 63 losses and mute are the 64 positions.
        {"0:1:62,mute", decimal_range(0, 1, 62, 0), "0:1:62,mute"},
    };
    for (const AcceptedLaw& accepted : cases) {
        // The losses expected in each row stop before mute, while the name ends in it.
        EXPECT_TRUE(expect_accepted(accepted).mute) << accepted.text;
    }
    // A law that fills all 64 positions with losses does not gain the flag.
    EXPECT_FALSE(read_step_law("0:1:63").mute);
}

TEST(ReadStepLaw, RefusesEachFaultWithItsReason) {
    // The phrases also show which check comes first. 0:0.3:1 is 10 units in steps of 3, which
    // leaves 1 over. 100 with 18 decimal places takes 21 digits, above the 18 allowed.
    // 0:1:40,41:1:70 holds ranges of 41 and 30 losses, each within 64 but 71 together. 1250:5:1265
    // is read as a range without fault, and its third loss, 1260, is the first to reach the bound.
    const std::pair<std::string, std::string> cases[] = {
        {"",
         "an empty entry (the entries are numbers of dB or FROM:STEP:TO, separated by "
         "commas)"},
        {"0,,2",
         "an empty entry (the entries are numbers of dB or FROM:STEP:TO, separated by "
         "commas)"},
        {"0,2,",
         "an empty entry (the entries are numbers of dB or FROM:STEP:TO, separated by "
         "commas)"},
        {"0,x",
         "'x' is not an attenuation (a number of dB: 3, 1.5, 0.75dB), a range "
         "(FROM:STEP:TO) nor mute"},
        {"0, 2",
         "' 2' is not an attenuation (a number of dB: 3, 1.5, 0.75dB), a range "
         "(FROM:STEP:TO) nor mute"},
        // Mute ends a law that has a loss before it, and counts among its positions.
        {"mute", "mute comes after the attenuations of the other positions"},
        {"mute,1", "mute is the last entry, with nothing after it"},
        {"0,mute,2", "mute is the last entry, with nothing after it"},
        {"0,mute,mute", "mute is the last entry, with nothing after it"},
        {"0:1:63,mute", "more than 64 positions"},
        {"0,Mute",
         "'Mute' is not an attenuation (a number of dB: 3, 1.5, 0.75dB), a range "
         "(FROM:STEP:TO) nor mute"},
        {"2,1", "not rising: 1 after 2"},
        {"0,2,2", "not rising: 2 after 2"},
        {"0:2:10,10", "not rising: 10 after 10"},
        {"0:3:10", "'0:3:10': steps of 3 dB from 0 miss 10"},
        {"0:0.3:1", "'0:0.3:1': steps of 0.3 dB from 0 miss 1"},
        {"0:2", "'0:2' is not a range (FROM:STEP:TO in dB, such as 0:2:34)"},
        {"0:2:4:6", "'0:2:4:6' is not a range (FROM:STEP:TO in dB, such as 0:2:34)"},
        {"0:a:4", "'0:a:4' is not a range (FROM:STEP:TO in dB, such as 0:2:34)"},
        {"0:0:2", "'0:0:2': the step of a range must be above 0 dB"},
        {"0:-1:2", "'0:-1:2': the step of a range must be above 0 dB"},
        {"5:1:2", "'5:1:2' does not rise: 2 after 5"},
        {"0:1:64", "more than 64 positions"},
        {"0:1:40,41:1:70", "more than 64 positions"},
        {"0:1e-3:1", "more than 64 positions"},
        {"3:3:3", "'3:3:3' does not rise: 3 after 3"},
        {"0:1e-18:100",
         "'0:1e-18:100' has too many digits for a range (at most 18 from the "
         "first figure to the last decimal place)"},
        {"-1,2", "-1 is out of range (0 to below 1260 dB)"},
        {"-2:1:2", "-2 is out of range (0 to below 1260 dB)"},
        {"1260", "1260 is out of range (0 to below 1260 dB)"},
        {"1250:5:1265", "1260 is out of range (0 to below 1260 dB)"},
        {"1e-310", "rises by less than 1e-300 dB to 1e-310"},
        {"1,1.0000000000000000000001", "not rising: 1 after 1"},
    };
    for (const auto& [text, refusal] : cases) {
        SCOPED_TRACE(text);
        const LawRead read = read_step_law(text);
        // Both halves of the result are checked: a refused text must leave no law beside its
        // phrase.
        EXPECT_FALSE(read.law.has_value());
        EXPECT_EQ(read.refusal, refusal);
    }
}

}  // namespace
}  // namespace attenuator::cli
