/*
 * Checks builds made from ideal values, both the ladder, whose positions share no resistor, and
 * the string, whose positions tap one common chain. Each test makes a design, by hand through
 * design_of or from the reference helpers, turns it into a build and compares parts, sections and
 * roles with the design. Parts are referred to by their index in the build, so the tests also pin
 * the order in which the builders append them. Designs that cannot form a string must throw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/build.h"
#include "model/ideal_design.h"
#include "reference_design.h"
#include "topology/ladder_topology.h"
#include "topology/string_topology.h"

namespace attenuator::topology {
namespace {

using model::Arm;
using model::Build;
using model::IdealDesign;
using model::Join;
using model::Position;
using testing::reference_design;

// A design of hand-picked values: only the resistors, the numbers and the load matter to a
// build of the ideal values.
struct Ideal {
    // 0.0 is the wire: the ladder makes no part for it, and the string wants it at position 1.
    double r1;
    std::optional<double> r2;
    // The link from the position before, so links of 1000 and 1000 belong to R1s of 1000 and 2000.
    // Position 1 has none.
    std::optional<double> string_resistor;
};

// The source is the same for every hand-made design; the mute in the last test relies on it, its
// R1 of 1.0e4 being the whole source resistance.
IdealDesign design_of(double load, const std::vector<Ideal>& ideal) {
    IdealDesign design;
    design.source = 1.0e4;
    design.load = load;
    design.step_db = 1.0;
    for (const Ideal& values : ideal) {
        model::IdealPosition position;
        // Read before the push_back, so numbers start at 1 while indices start at 0.
        position.number = static_cast<int>(design.positions.size()) + 1;
        position.r1 = values.r1;
        position.r2 = values.r2;
        position.string_resistor = values.string_resistor;
        design.positions.push_back(position);
    }
    return design;
}

TEST(IdealLadder, EveryPositionHasItsOwnResistors) {
    // The wire at position 1 and the missing R2 at position 3 make no parts, which leaves four of
    // a possible six. Position 3 must get its full R1 of 2000 and not its string resistor of 1000,
    // since a ladder ignores the links.
    const IdealDesign design =
        design_of(1.0e4, {{0.0, 5000.0, {}}, {1000.0, 3000.0, 1000.0}, {2000.0, {}, 1000.0}});
    const Build build = ideal_ladder(design);
    EXPECT_EQ(build.load, 1.0e4);
    EXPECT_FALSE(build.tapped_chain);
    // Fatal checks, as the lines below index both vectors.
    ASSERT_EQ(build.parts.size(), 4u);
    ASSERT_EQ(build.positions.size(), 3u);
    EXPECT_TRUE(build.positions[0].sections[0].series.empty());
    EXPECT_EQ(build.positions[0].sections[0].shunt, 0u);
    EXPECT_EQ(build.positions[1].sections[0].series, std::vector<std::size_t>{1});
    EXPECT_EQ(build.positions[1].sections[0].shunt, 2u);
    EXPECT_EQ(build.positions[2].sections[0].series, std::vector<std::size_t>{3});
    EXPECT_FALSE(build.positions[2].sections[0].shunt);
    // In order of position, with R1 before R2; the section indices checked above count in this
    // same order.
    const double values[] = {5000.0, 1000.0, 3000.0, 2000.0};
    const model::Role roles[] = {
        {1, Arm::shunt}, {2, Arm::series}, {2, Arm::shunt}, {3, Arm::series}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(build.parts[i].resistor, model::single(values[i])) << "part " << i;
        EXPECT_EQ(build.parts[i].ideal_ohm, values[i]) << "part " << i;
        EXPECT_EQ(build.parts[i].role, roles[i]) << "part " << i;
    }
    EXPECT_NO_THROW(model::check_build(build));
}

TEST(IdealString, TheChainUpToEachTapMakesItsR1) {
    const IdealDesign design = reference_design(1.0e4, 1.0e5, 2.0, 24);
    const Build build = ideal_string(design);
    EXPECT_TRUE(build.tapped_chain);
    ASSERT_EQ(build.positions.size(), design.positions.size());
    // 24 positions have 23 links between them, and each has its own shunt.
    ASSERT_EQ(build.parts.size(), 23u + 24u);
    const double last_r1 = design.positions.back().r1;
    for (std::size_t n = 0; n < design.positions.size(); ++n) {
        ASSERT_EQ(build.positions[n].sections.size(), 1u);
        const model::Section& position = build.positions[n].sections[0];
        // Index n is also the count of links before that tap: none at position 1, all 23 at
        // position 24.
        ASSERT_EQ(position.series.size(), n);
        double r1 = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            // The links fill the first indices in chain order, ahead of the shunts.
            EXPECT_EQ(position.series[i], i);
            EXPECT_EQ(build.parts[i].resistor.join, Join::single);
            r1 += build.parts[i].resistor.value;
        }
        // The sum gathers rounding errors link by link, so the bound scales with the largest R1;
        // scaled with its own R1 it would be zero at position 1.
        EXPECT_NEAR(r1, design.positions[n].r1, 1e-12 * last_r1) << "position " << n + 1;
        EXPECT_NEAR(model::series_resistance(build, position), r1, 1e-12 * last_r1);
        ASSERT_TRUE(position.shunt);
        EXPECT_EQ(build.parts[*position.shunt].resistor, model::single(*design.positions[n].r2));
    }
    EXPECT_NO_THROW(model::check_build(build));
}

TEST(IdealString, NeedsAWireFirstAndPositiveStringResistors) {
    EXPECT_THROW(ideal_string(design_of(1.0e4, {})), std::invalid_argument);
    // 10 ohm at position 1 would need a resistor ahead of the first tap, where the chain has no
    // link.
    EXPECT_THROW(ideal_string(design_of(1.0e4, {{10.0, 5000.0, {}}, {1000.0, 3000.0, 1000.0}})),
                 std::invalid_argument);
    // NaN needs its own case because each ordered comparison with it is false, so a plain test for
    // values of zero or less would let it pass.
    for (const std::optional<double> resistor :
         {std::optional<double>(0.0), std::optional<double>(-1.0),
          std::optional<double>(std::nan("")), std::optional<double>(HUGE_VAL),
          std::optional<double>()}) {
        EXPECT_THROW(
            ideal_string(design_of(1.0e4, {{0.0, 5000.0, {}}, {1000.0, 3000.0, resistor}})),
            std::invalid_argument)
            << (resistor ? std::to_string(*resistor) : "none");
    }
}

// Hundreds of dB down R1 has rounded to the source load and no longer rises, yet every string
// resistor is there and the chain still sums to R1.
TEST(IdealString, DeepAttenuationsKeepEveryResistor) {
    const IdealDesign design = reference_design(1.0e4, 1.0e5, 6.0, 64);
    // The premise of the test: the difference of these two R1s is 0, so a link computed by
    // subtracting them would be rejected as not positive.
    ASSERT_EQ(design.positions[53].r1, design.positions[52].r1);
    const Build build = ideal_string(design);
    EXPECT_NO_THROW(model::check_build(build));
    double r1 = 0.0;
    for (std::size_t n = 1; n < design.positions.size(); ++n) {
        // The link that leads to positions[n] is part n - 1, as position 1 has none.
        r1 += build.parts[n - 1].resistor.value;
        EXPECT_NEAR(r1, design.positions[n].r1, 1e-12 * design.positions[n].r1)
            << "position " << n + 1;
    }
}

// A mute position ends the string: its link, the rest of the string S x 10^(-A / 20), runs to
// a contact tied to ground, so its R1 is the whole string, it has no shunt and the source sees
// S. Also where position 1 loses, and hundreds of dB down, where the rest is all but nothing.
TEST(IdealString, AMuteEndIsTheRestOfTheStringToGround) {
    const IdealDesign designs[] = {
        reference_design(1.0e4, 1.0e5, 2.0, 24),
        testing::reference_law_design(1.0e4, 5.0e3, {3.0, 6.0, 10.0, 16.0}),
        reference_design(600.0, 1.0e4, 6.0, 64),
    };
    for (const IdealDesign& plain : designs) {
        const IdealDesign design = testing::with_mute(plain);
        const model::IdealPosition& mute = design.positions.back();
        SCOPED_TRACE(::testing::Message() << design.source << "/" << design.load << ", "
                                          << design.positions.size() << " positions");

        const Build build = ideal_string(design);
        EXPECT_NO_THROW(model::check_build(build));
        ASSERT_EQ(build.positions.size(), design.positions.size());
        // Every position but the mute; written as n + 1 < size so that nothing is subtracted from
        // an unsigned size.
        for (std::size_t n = 0; n + 1 < build.positions.size(); ++n) {
            EXPECT_FALSE(build.positions[n].grounded) << "position " << n + 1;
        }
        const Position& end = build.positions.back();
        EXPECT_TRUE(end.grounded);
        ASSERT_EQ(end.sections.size(), 1u);
        EXPECT_FALSE(end.sections[0].shunt);
        // The shunt must be missing from the parts as well as from the section, or the build would
        // hold a resistor that no position uses.
        EXPECT_FALSE(model::part_at(build, {mute.number, Arm::shunt}));
        const model::Part* link = model::find_part(build, {mute.number, Arm::series});
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->resistor, model::single(*mute.string_resistor));
        EXPECT_EQ(link->ideal_ohm, *mute.string_resistor);
        // The whole string: every link, in order, the mute's own the last.
        std::vector<std::size_t> string;
        // Picked by role and not by index, so the check does not depend on where the shunts stand
        // among the parts.
        for (std::size_t i = 0; i < build.parts.size(); ++i) {
            if (build.parts[i].role.arm == Arm::series) {
                string.push_back(i);
            }
        }
        EXPECT_EQ(end.sections[0].series, string);
        // Compares addresses: the last link has to be the very part found by role, not just one of
        // equal value.
        EXPECT_EQ(&build.parts[string.back()], link);

        const model::Response response = model::response(build, end);
        EXPECT_NEAR(response.input, design.source, 1e-12 * design.source);
        // No finite number of dB describes an output of zero, so 0.0 here does not mean a position
        // without loss; the output tells the two apart.
        EXPECT_EQ(response.attenuation_db, 0.0);
        EXPECT_EQ(response.output, 0.0);
    }
}

// The mute position grounds the end of the string: one anywhere else would ground the
// positions behind it, and one as position 1 has no string to end.
TEST(IdealString, AMutePositionIsTheLastAfterAnother) {
    // Links of 1000 and 9000 add up to the source of 1.0e4. This design is accepted first, so the
    // throw below can only come from the second mute flag.
    IdealDesign design =
        design_of(1.0e4, {{0.0, 5000.0, {}}, {1000.0, 3000.0, 1000.0}, {1.0e4, {}, 9000.0}});
    design.positions.back().mute = true;
    EXPECT_NO_THROW(ideal_string(design));
    IdealDesign middle = design;
    middle.positions[1].mute = true;
    EXPECT_THROW(ideal_string(middle), std::invalid_argument);
    // The string of standard values has to refuse the same design.
    EXPECT_THROW(standard_string(middle, standard::Series::e24, false, {}), std::invalid_argument);
    IdealDesign alone = design_of(1.0e4, {{0.0, {}, {}}});
    alone.positions[0].mute = true;
    EXPECT_THROW(ideal_string(alone), std::invalid_argument);
}

}  // namespace
}  // namespace attenuator::topology
