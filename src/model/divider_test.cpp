#include "tolerance/divider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "textbook_divider.h"
#include "tolerance/build.h"

namespace attenuator::tolerance {
namespace {

using attenuator::testing::textbook_db;
using attenuator::testing::textbook_input;

TEST(Divider, AgreesWithTheTextbookFormula) {
    struct Case {
        double r1;
        std::optional<double> r2;
        double rl;
    };
    const Case cases[] = {
        {0.0, std::nullopt, 1.0e5}, {0.0, 11111.1, 1.0e5},         {2056.7, 38792.0, 1.0e5},
        {9968.4, 31.6, 1.0e5},      {4700.0, std::nullopt, 600.0}, {1.0, 1.0e7, 10.0},
    };
    for (const Case& c : cases) {
        const double conductance = c.r2 ? shunt_conductance(*c.r2, 1.0 / c.rl) : 1.0 / c.rl;
        const double expected_db = textbook_db(c.r1, c.r2, c.rl);
        const double expected_input = textbook_input(c.r1, c.r2, c.rl);
        EXPECT_NEAR(loss_db(loss_ratio(c.r1, conductance)), expected_db,
                    1e-12 * (1.0 + expected_db))
            << c.r1;
        EXPECT_NEAR(input_resistance(c.r1, conductance), expected_input, 1e-13 * expected_input)
            << c.r1;
    }
}

TEST(Divider, MismatchAndStepAreDifferencesOfAttenuations) {
    const double ratios[][2] = {{0.0, 0.0}, {0.25, 0.2501}, {3.0, 2.5}, {0.0, 1e-9}, {40.0, 1.0}};
    for (const auto& pair : ratios) {
        const double a = pair[0];
        const double b = pair[1];
        const double difference = loss_db(b) - loss_db(a);
        EXPECT_NEAR(loss_db(mismatch_ratio(a, b)), std::fabs(difference), 1e-12) << a << " " << b;
        EXPECT_EQ(mismatch_ratio(a, b), mismatch_ratio(b, a));
        EXPECT_NEAR(loss_db(step_ratio(a, b)), difference, 1e-12) << a << " " << b;
    }
    EXPECT_EQ(mismatch_ratio(0.7, 0.7), 0.0);
}

TEST(Join, SeriesAddsAndParallelAddsConductances) {
    EXPECT_EQ(joined(Join::single, 470.0, 1.0e6), 470.0);
    EXPECT_EQ(joined(Join::series, 470.0, 33.0), 503.0);
    EXPECT_NEAR(joined(Join::parallel, 1000.0, 4000.0), 800.0, 1e-12);
    EXPECT_NEAR(joined(Join::parallel, 2200.0, 2200.0), 1100.0, 1e-12);
    EXPECT_NEAR(nominal(Resistor::parallel(10000.0, 15000.0)), 6000.0, 1e-11);
}

}  // namespace
}  // namespace attenuator::tolerance
