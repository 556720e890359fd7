#include "tolerance/build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace attenuator::tolerance {
namespace {

// Two positions of a ladder: a wire with a shunt, then R1 = resistor 1, R2 = resistor 2.
Build valid() {
    Build build;
    build.wiper_load = 1.0e5;
    build.resistors = {Resistor::single(11111.0), Resistor::series(2000.0, 56.0),
                       Resistor::parallel(82000.0, 82000.0)};
    build.positions = {{{}, 0}, {{1}, 2}};
    return build;
}

TEST(CheckBuild, AcceptsAWellFormedBuild) {
    EXPECT_NO_THROW(check_build(valid()));
}

TEST(CheckBuild, RejectsMalformedBuilds) {
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        void (*spoil)(Build&);
    };
    const Case cases[] = {
        {"zero load", [](Build& b) { b.wiper_load = 0.0; }},
        {"infinite load", [](Build& b) { b.wiper_load = inf; }},
        {"negative part", [](Build& b) { b.resistors[0].parts[0] = -1.0; }},
        {"NaN second part", [](Build& b) { b.resistors[1].parts[1] = nan; }},
        {"zero second part of a pair", [](Build& b) { b.resistors[2].parts[1] = 0.0; }},
        {"no positions", [](Build& b) { b.positions.clear(); }},
        {"R1 index beyond", [](Build& b) { b.positions[1].r1 = {3}; }},
        {"R2 index beyond", [](Build& b) { b.positions[0].r2 = 7; }},
        {"R1 twice",
         [](Build& b) {
             b.positions[1].r1 = {1, 1};
         }},
        {"R2 also in R1",
         [](Build& b) {
             b.positions[1].r1 = {1, 2};
         }},
    };
    for (const Case& c : cases) {
        Build build = valid();
        c.spoil(build);
        EXPECT_THROW(check_build(build), std::invalid_argument) << c.what;
    }
    // The unused second value of a single part does not count.
    Build single = valid();
    single.resistors[0].parts[1] = nan;
    EXPECT_NO_THROW(check_build(single));
}

TEST(CheckTolerance, AcceptsAboveZeroUpToTwenty) {
    for (const double percent : {1e-12, 0.1, 1.0, 20.0}) {
        EXPECT_NO_THROW(check_tolerance(percent)) << percent;
    }
    for (const double percent :
         {0.0, -1.0, 20.000001, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(check_tolerance(percent), std::invalid_argument) << percent;
    }
}

}  // namespace
}  // namespace attenuator::tolerance
