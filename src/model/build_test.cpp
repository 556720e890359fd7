/*
 * Checks that malformed builds are refused for the right reason and that parts and arms are read
 * back correctly. Each test starts from a fresh copy of one small valid build and changes it, so
 * no test depends on another. Refusals are told apart by the exception's message, because all of
 * them share one type.
 */
#include "model/build.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace attenuator::model {
namespace {

// Two positions of a ladder: a wire with a shunt, then R1 = part 1, R2 = part 2.
Build valid() {
    Build build;
    build.load = 1.0e5;
    // The pair in series makes 2056 against an ideal of 2056.7, so a test can tell the printed
    // value from the ideal one. The parallel pair makes exactly 41000.
    build.parts = {{single(11111.0), {1, Arm::shunt}, 11111.0},
                   {in_series(2000.0, 56.0), {2, Arm::series}, 2056.7},
                   {in_parallel(82000.0, 82000.0), {2, Arm::shunt}, 41000.0}};
    // In the first section the empty list is the wire and 0 is the index of its shunt, not a
    // missing one.
    build.positions = {{{Section{{}, 0}}}, {{Section{{1}, 2}}}};
    return build;
}

TEST(CheckBuild, AcceptsAWellFormedBuild) {
    EXPECT_NO_THROW(check_build(valid()));
}

// Each spoiled build is refused by the check meant for it, told by its message.
TEST(CheckBuild, RejectsMalformedBuilds) {
    // Being static, these can be used in the lambdas below without a capture, and only lambdas
    // without captures convert to the plain function pointer in Case.
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        void (*spoil)(Build&);
        const char* message;
    };
    const Case cases[] = {
        {"zero load", [](Build& b) { b.load = 0.0; }, "the wiper load must be positive and finite"},
        {"infinite load", [](Build& b) { b.load = inf; },
         "the wiper load must be positive and finite"},
        {"negative part", [](Build& b) { b.parts[0].resistor.first = -1.0; },
         "resistor 0 has a part that is not positive and finite"},
        {"NaN second part", [](Build& b) { b.parts[1].resistor.second = nan; },
         "resistor 1 has a part that is not positive and finite"},
        {"zero second part of a pair", [](Build& b) { b.parts[2].resistor.second = 0.0; },
         "resistor 2 has a part that is not positive and finite"},
        {"no positions", [](Build& b) { b.positions.clear(); },
         "a build needs at least one position"},
        {"R1 index beyond", [](Build& b) { b.positions[1].sections[0].series = {3}; },
         "position 2 names resistor 3, beyond the 3 resistors"},
        {"R2 index beyond", [](Build& b) { b.positions[0].sections[0].shunt = 7; },
         "position 1 names resistor 7, beyond the 3 resistors"},
        {"R1 twice",
         [](Build& b) {
             b.positions[1].sections[0].series = {1, 1};
         },
         "position 2 uses one resistor twice"},
        {"R2 also in R1",
         [](Build& b) {
             // Part 2 is already the shunt of this section, so the repetition runs across the two
             // arms and not within the series list.
             b.positions[1].sections[0].series = {1, 2};
         },
         "position 2 uses one resistor twice"},
    };
    for (const Case& c : cases) {
        // Every case spoils its own copy, so just one rule is broken at a time.
        Build build = valid();
        c.spoil(build);
        try {
            check_build(build);
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
    // The unused second value of a single part does not count.
    Build single_part = valid();
    // Part 0 is a single resistor, while the same value in the pair of part 1 is refused above.
    single_part.parts[0].resistor.second = nan;
    EXPECT_NO_THROW(check_build(single_part));
}

// The parts are found by their roles, and a position's arms read the printed values: R1 the
// series parts summed, R2 the shunt part or none.
TEST(Build, PartsByRoleAndTheArmsTheyMake) {
    Build build = valid();
    // Index 0 is a valid result and must differ from none, which is why the optional itself is
    // compared.
    EXPECT_EQ(part_at(build, {1, Arm::shunt}), 0u);
    EXPECT_EQ(part_at(build, {2, Arm::series}), 1u);
    EXPECT_EQ(part_at(build, {2, Arm::shunt}), 2u);
    EXPECT_EQ(part_at(build, {1, Arm::series}), std::nullopt);
    EXPECT_EQ(part_at(build, {3, Arm::shunt}), std::nullopt);

    const Part link{single(330.0), {3, Arm::series}, 331.5};
    // The new index equals the former number of parts, and the earlier indices stay as they were.
    EXPECT_EQ(add_part(build, link), 3u);
    ASSERT_EQ(build.parts.size(), 4u);
    EXPECT_EQ(build.parts[3].resistor, link.resistor);
    EXPECT_EQ(build.parts[3].ideal_ohm, 331.5);
    EXPECT_EQ(part_at(build, {3, Arm::series}), 3u);
    // This position uses part 1 again, which the second position has too. Sharing between
    // positions is allowed, so the build must still pass the check at the end.
    build.positions.push_back({{Section{{1, 3}, std::nullopt}}});

    EXPECT_EQ(series_resistance(build, build.positions[0].sections[0]), 0.0);
    EXPECT_EQ(shunt_resistance(build, build.positions[0].sections[0]), 11111.0);
    EXPECT_EQ(series_resistance(build, build.positions[1].sections[0]), 2056.0);
    EXPECT_EQ(shunt_resistance(build, build.positions[1].sections[0]), 41000.0);
    // The sum is 2386 from the printed values; the ideals would give 2388.2.
    EXPECT_EQ(series_resistance(build, build.positions[2].sections[0]), 2056.0 + 330.0);
    EXPECT_EQ(shunt_resistance(build, build.positions[2].sections[0]), std::nullopt);
    EXPECT_NO_THROW(check_build(build));
}

}  // namespace
}  // namespace attenuator::model
