/*
 * Pins the exact text that the marking, order code, resistance code and power writers return. Each
 * test walks a table of inputs and expected strings, and a mismatch does not stop the loop, so one
 * run reports every failing row with the value it was given. The tables lean on the edges:
 * rounding across a power of ten, exact ties, values below one and values past the largest
 * multiplier.
 */
#include "standard/resistor_marking.h"

#include <gtest/gtest.h>

namespace attenuator::standard {
namespace {

// 2940 becomes the figures 294 with exponent 3, so one digit goes before the point and the result
// is 2.94k. For 105000 all three figures fall before the point, which is then left out. Trailing
// zeros stay, as in 4.70k, unlike in the order codes.
TEST(ResistorMarking, ThreeFiguresAndMultiplier) {
    struct Case {
        double ohms;
        const char* marking;
    };
    const Case cases[] = {
        {2940.0, "2.94k"},
        {105000.0, "105k"},
        {47.5, "47.5"},
        {1.0e6, "1.00M"},
        {4700.0, "4.70k"},
        {10.0, "10.0"},
        {1.0, "1.00"},
        {100.0, "100"},
        {4.7, "4.70"},
        {10.0e6, "10.0M"},
        {220000.0, "220k"},
        {1.0e9, "1.00G"},
        {0.47, "0.470"},
        {0.01, "0.0100"},
        {0.0, "0"},
        {999.0, "999"},
        // Rounded once, to nearest: up across a power of ten, exact ties to the even digit.
        {999.6, "1.00k"},
        {999.4, "999"},
        {9996.0, "10.0k"},
        {99950.0, "100k"},
        {1234.5, "1.23k"},
        {1235.0, "1.24k"},
        {1225.0, "1.22k"},
        {1225.0001, "1.23k"},
        // The double's own value decides: 2.675 is stored a little below, 1.0051 above.
        {2.675, "2.67"},
        {1.005, "1.00"},
        {1.0051, "1.01"},
        {9.995e5, "1.00M"},
        {3321.9280948873, "3.32k"}};
    for (const Case& c : cases) {
        EXPECT_EQ(resistor_marking(c.ohms), c.marking) << c.ohms;
    }
}

// A joined pair shows both parts, as they are bought, the first one first; a single part its
// value.
TEST(ResistorMarking, JoinedPartsEachMarked) {
    struct Case {
        model::Resistor resistor;
        const char* marking;
    };
    // The parallel pair of 10k and 47k comes in both orders, so writing the combined value, about
    // 8.25k, or sorting the parts would fail a row.
    const Case cases[] = {{model::single(4700.0), "4.70k"},
                          {model::single(10.0e6), "10.0M"},
                          {model::in_series(4700.0, 220.0), "4.70k + 220"},
                          {model::in_series(1.0, 0.47), "1.00 + 0.470"},
                          {model::in_parallel(10.0e3, 47.0e3), "10.0k || 47.0k"},
                          {model::in_parallel(47.0e3, 10.0e3), "47.0k || 10.0k"},
                          {model::in_parallel(1.0e6, 2.2e6), "1.00M || 2.20M"}};
    for (const Case& c : cases) {
        EXPECT_EQ(resistor_marking(c.resistor), c.marking) << c.resistor.value;
    }
}

// Every value of a series has three figures at most, so its code reads back as the value.
TEST(OrderCode, LetterForThePointNoTrailingZeros) {
    struct Case {
        double ohms;
        const char* code;
    };
    // Only zeros after the letter are dropped: 100 keeps both of its own in 100R, and 1020 keeps
    // the inner one in 1k02. Below 1 ohm the exponent sets the number of leading zeros and the
    // first turns into R, so 0.047 gives R0 and then 47. 4705 is an exact tie and goes to the even
    // 4.70, hence 4k7.
    const Case cases[] = {{1.0, "1R"},
                          {4.7, "4R7"},
                          {10.0, "10R"},
                          {56.0, "56R"},
                          {100.0, "100R"},
                          {105.0, "105R"},
                          {1000.0, "1k"},
                          {1020.0, "1k02"},
                          {2200.0, "2k2"},
                          {10000.0, "10k"},
                          {10200.0, "10k2"},
                          {100000.0, "100k"},
                          {976000.0, "976k"},
                          {1.0e6, "1M"},
                          {2.2e6, "2M2"},
                          {10.0e6, "10M"},
                          {1.0e9, "1G"},
                          {0.47, "R47"},
                          {0.047, "R047"},
                          // Rounded to three figures first, as the markings are.
                          {999.6, "1k"},
                          {4705.0, "4k7"},
                          {1234.5, "1k23"},
                          {9.995e5, "1M"}};
    for (const Case& c : cases) {
        EXPECT_EQ(order_code(c.ohms), c.code) << c.ohms;
    }
}

// Every figure the value needs, in the order code's form.
TEST(ResistanceCode, EveryFigureTheValueNeeds) {
    struct Case {
        double ohms;
        const char* code;
    };
    // 999.6 stays 999R6 here, while the order code rounds it to 1k. The letters end at G, so the
    // single figure of 1e12 is padded with three zeros to 1000G.
    const Case cases[] = {{1.0, "1R"},
                          {1.25, "1R25"},
                          {100.0, "100R"},
                          {4700.0, "4k7"},
                          {10000.0, "10k"},
                          {12345.678, "12k345678"},
                          {100000.0, "100k"},
                          {1.0e7, "10M"},
                          {2.2e6, "2M2"},
                          {0.47, "R47"},
                          {0.047, "R047"},
                          {999.6, "999R6"},
                          {1.0 / 3.0, "R3333333333333333"},
                          {4705.0, "4k705"},
                          {1e12, "1000G"},
                          {1234567.0, "1M234567"}};
    for (const Case& c : cases) {
        EXPECT_EQ(resistance_code(c.ohms), c.code) << c.ohms;
    }
}

TEST(PowerMarking, PrefixFromPicoToMega) {
    struct Case {
        double watts;
        const char* marking;
    };
    // The lower limit applies after rounding: 0.9996e-12 rounds up to 1.00e-12 and is written,
    // while 0.9994e-12 becomes 9.99e-13 and is not. The prefixes end at M, so 1e9 gets a fourth
    // digit.
    const Case cases[] = {{4.0, "4.00W"},      {0.0012, "1.20mW"},     {4.0e-4, "400uW"},
                          {4.75e-5, "47.5uW"}, {1.0e-6, "1.00uW"},     {3.3e-9, "3.30nW"},
                          {1.0e-12, "1.00pW"}, {0.9996e-12, "1.00pW"}, {0.9994e-12, "<1pW"},
                          {1.0e-60, "<1pW"},   {0.0, "<1pW"},          {999.6, "1.00kW"},
                          {1.0e6, "1.00MW"},   {2.5e7, "25.0MW"},      {1.0e9, "1000MW"}};
    for (const Case& c : cases) {
        EXPECT_EQ(power_marking(c.watts), c.marking) << c.watts;
    }
}

}  // namespace
}  // namespace attenuator::standard
