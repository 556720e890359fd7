/*
 * Checks bill_of_materials and resistor_count against a tally made a second way. soldered_values
 * turns a build into a map from resistor value to pieces, places and largest power, with the power
 * taken from a nodal solution of every position. The first test walks that map in step with the
 * order lines, which works because a std::map iterates in ascending key order, the order expected
 * of the lines. The other tests fix how power follows the level and that a build without resistors
 * gives an empty list.
 */
#include "standard/bill_of_materials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "design_cases.h"
#include "nodal_analysis.h"
#include "reference_design.h"

namespace attenuator::standard {
namespace {

using attenuator::testing::reference_design;
using model::Arm;
using model::Role;

// What one value of a build is, counted here from each position's own resistors (a string
// link shared by later positions counts once), with its power from the circuit solved by
// nodes at every position.
struct Soldered {
    int pieces = 0;
    std::vector<Role> roles;  // in the order the parts list gives them
    double power = 0.0;
};

// Works in two passes, and the order matters: the first finds the largest power of every part over
// all positions, the second files the finished maxima under the resistor values. A string link
// carries current at several positions, so its worst power is known only once all of them are
// solved.
std::map<double, Soldered> soldered_values(const model::Build& build, double level) {
    std::map<double, Soldered> soldered;
    std::vector<std::array<double, 2>> largest(build.parts.size(), {0.0, 0.0});
    for (const model::Position& position : build.positions) {
        const auto powers = attenuator::testing::solve_piece_powers(build, position, level);
        // powers[i] belongs to build.parts[i], with one entry per resistor of a pair; largest has
        // just build.parts.size() rows, so the solver must not return more.
        for (std::size_t i = 0; i < powers.size(); ++i) {
            largest[i] = std::array<double, 2>{std::max(largest[i][0], powers[i][0]),
                                               std::max(largest[i][1], powers[i][1])};
        }
    }
    // With the arm as the outer loop, all series places come first and then all shunt places, each
    // by rising position. The roles are later compared as vectors, so swapping the loops would
    // break the match.
    for (const Arm arm : {Arm::series, Arm::shunt}) {
        for (int n = 1; n <= static_cast<int>(build.positions.size()); ++n) {
            const std::optional<std::size_t> index = model::part_at(build, {n, arm});
            // Places without a part, such as the wire at position 1 or a shunt left out, add
            // nothing.
            if (!index) {
                continue;
            }
            const model::Resistor& r = build.parts[*index].resistor;
            for (std::size_t slot = 0; slot < r.part_count(); ++slot) {
                Soldered& value = soldered[r.part(slot)];
                ++value.pieces;
                // A pair of two equal values is two pieces at one place: 100 + 100 at position 3
                // raises pieces by 2 but adds one role. Looking at the last role is enough, since
                // both slots of a part are visited one after the other.
                if (value.roles.empty() || value.roles.back() != Role{n, arm}) {
                    value.roles.push_back({n, arm});
                }
                value.power = std::max(value.power, largest[*index][slot]);
            }
        }
    }
    return soldered;
}

// Ladders and strings of single values and of pairs: every value once, ascending, with its
// count, every place it goes and its largest power.
TEST(BillOfMaterials, CountsPlacesAndPowerOfEveryValue) {
    const model::IdealDesign designs[] = {reference_design(10e3, 100e3, 2.0, 24),
                                          reference_design(10e3, 5e3, 1.0, 12),
                                          reference_design(600.0, 600.0, 6.0, 8)};
    for (const model::IdealDesign& design : designs) {
        for (bool combine : {false, true}) {
            for (bool tapped : {false, true}) {
                SCOPED_TRACE(std::string(tapped ? "string" : "ladder") +
                             (combine ? " combined " : " ") + std::to_string(design.load));
                const model::Build build =
                    testing::nearest_build(design, Series::e24, combine, tapped);
                const std::map<double, Soldered> soldered = soldered_values(build, 2.0);
                int resistors = 0;
                for (const auto& [value, counted] : soldered) {
                    resistors += counted.pieces;
                }
                EXPECT_EQ(resistor_count(build), resistors);
                for (int channels : {1, 2}) {
                    const std::vector<OrderLine> lines = bill_of_materials(build, channels, 2.0);
                    int total = 0;
                    // Must stop the test on a mismatch, because the loop below advances expected
                    // once per line and would run past the end of the map.
                    ASSERT_EQ(lines.size(), soldered.size());
                    auto expected = soldered.begin();
                    for (const OrderLine& line : lines) {
                        EXPECT_EQ(line.value, expected->first);
                        // Only the quantity grows with the channels: 3 pieces become 6 for two
                        // channels, while the places and the power per piece stay the same.
                        EXPECT_EQ(line.quantity, expected->second.pieces * channels);
                        EXPECT_EQ(line.roles, expected->second.roles) << line.value;
                        EXPECT_NEAR(line.power_max_w, expected->second.power,
                                    1e-9 * expected->second.power)
                            << line.value;
                        total += line.quantity;
                        ++expected;
                    }
                    EXPECT_EQ(total, resistors * channels);
                }
            }
        }
    }
}

// Power goes as the square of the level.
TEST(BillOfMaterials, PowerScalesWithTheLevelSquared) {
    const model::Build build =
        testing::nearest_build(reference_design(10e3, 100e3, 3.0, 8), Series::e12, true, false);
    const std::vector<OrderLine> at_two = bill_of_materials(build, 1, 2.0);
    const std::vector<OrderLine> at_twenty = bill_of_materials(build, 1, 20.0);
    ASSERT_EQ(at_two.size(), at_twenty.size());
    // Both lists come from one build, so index i is the same value in each. Going from 2 to 20 is
    // a factor of 10 in level and therefore 100 in power.
    for (std::size_t i = 0; i < at_two.size(); ++i) {
        EXPECT_NEAR(at_twenty[i].power_max_w, 100.0 * at_two[i].power_max_w,
                    1e-12 * at_twenty[i].power_max_w);
    }
}

// With a 10k source and a 5k load, no positive shunt can bring the parallel value up to 10k, and
// position 1 has only a wire in series, so the single position holds no resistor at all.
TEST(BillOfMaterials, WireAndMissingShuntBuyNothing) {
    const model::IdealDesign design = reference_design(10e3, 5e3, 1.0, 1);
    const model::Build build = testing::nearest_build(design, Series::e24, false, false);
    ASSERT_EQ(build.positions.size(), 1u);
    EXPECT_EQ(resistor_count(build), 0);
    EXPECT_TRUE(bill_of_materials(build, 2, 2.0).empty());
}

}  // namespace
}  // namespace attenuator::standard
