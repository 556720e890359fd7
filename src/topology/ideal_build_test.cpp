#include "tolerance/ideal_build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "tolerance/reference_positions.h"

namespace attenuator::tolerance {
namespace {

TEST(LadderBuild, EveryPositionHasItsOwnResistors) {
    const std::vector<IdealPosition> ideal = {
        {0.0, 5000.0, 0.0}, {1000.0, 3000.0, 1000.0}, {2000.0, {}, 1000.0}};
    const Build build = ladder_build(1.0e4, ideal);
    EXPECT_EQ(build.wiper_load, 1.0e4);
    ASSERT_EQ(build.resistors.size(), 4u);
    ASSERT_EQ(build.positions.size(), 3u);
    EXPECT_TRUE(build.positions[0].r1.empty());
    EXPECT_EQ(build.positions[0].r2, 0u);
    EXPECT_EQ(build.positions[1].r1, std::vector<std::size_t>{1});
    EXPECT_EQ(build.positions[1].r2, 2u);
    EXPECT_EQ(build.positions[2].r1, std::vector<std::size_t>{3});
    EXPECT_FALSE(build.positions[2].r2);
    const double values[] = {5000.0, 1000.0, 3000.0, 2000.0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(build.resistors[i].join, Join::single);
        EXPECT_EQ(build.resistors[i].parts[0], values[i]);
    }
    EXPECT_NO_THROW(check_build(build));
}

TEST(StringBuild, TheChainUpToEachTapMakesItsR1) {
    const std::vector<IdealPosition> ideal = testing::ideal_positions(1.0e4, 1.0e5, 2.0, 24);
    const Build build = string_build(1.0e5, ideal);
    ASSERT_EQ(build.positions.size(), ideal.size());
    ASSERT_EQ(build.resistors.size(), 23u + 24u);
    for (std::size_t n = 0; n < ideal.size(); ++n) {
        const Position& position = build.positions[n];
        ASSERT_EQ(position.r1.size(), n);
        double r1 = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(position.r1[i], i);
            r1 += build.resistors[i].parts[0];
        }
        EXPECT_NEAR(r1, ideal[n].r1, 1e-12 * ideal.back().r1) << "position " << n + 1;
        ASSERT_TRUE(position.r2);
        EXPECT_EQ(build.resistors[*position.r2].parts[0], *ideal[n].r2);
    }
    EXPECT_NO_THROW(check_build(build));
}

TEST(StringBuild, NeedsAWireFirstAndPositiveStringResistors) {
    EXPECT_THROW(string_build(1.0e4, {}), std::invalid_argument);
    EXPECT_THROW(string_build(1.0e4, {{10.0, 5000.0}, {1000.0, 3000.0, 1000.0}}),
                 std::invalid_argument);
    for (const double resistor : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        EXPECT_THROW(string_build(1.0e4, {{0.0, 5000.0}, {1000.0, 3000.0, resistor}}),
                     std::invalid_argument)
            << resistor;
    }
}

// Hundreds of dB down R1 has rounded to the source load and no longer rises, yet every string
// resistor is there and the chain still sums to R1.
TEST(StringBuild, DeepAttenuationsKeepEveryResistor) {
    const std::vector<IdealPosition> ideal = testing::ideal_positions(1.0e4, 1.0e5, 6.0, 64);
    ASSERT_EQ(ideal[53].r1, ideal[52].r1);
    const Build build = string_build(1.0e5, ideal);
    EXPECT_NO_THROW(check_build(build));
    double r1 = 0.0;
    for (std::size_t n = 1; n < ideal.size(); ++n) {
        r1 += build.resistors[n - 1].parts[0];
        EXPECT_NEAR(r1, ideal[n].r1, 1e-12 * ideal[n].r1) << "position " << n + 1;
    }
}

}  // namespace
}  // namespace attenuator::tolerance
