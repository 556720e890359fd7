#include "standard/resistor_marking.h"

#include <gtest/gtest.h>

namespace attenuator::standard {
namespace {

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

}  // namespace
}  // namespace attenuator::standard
