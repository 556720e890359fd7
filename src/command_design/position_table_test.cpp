#include "command_design/position_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "model/build.h"
#include "textbook_divider.h"
#include "topology/topologies.h"

namespace attenuator::command_design {
namespace {

using attenuator::testing::textbook_db;
using attenuator::testing::textbook_input;

// The designs the command line takes at the ends of its ranges: 1 ohm and 10 MOhm, the largest
// step and count, an attenuation so deep that R1 rounds to the source load, and a step so
// small that 10^(-D/20) rounds to 1.
const DesignParameters DESIGNS[] = {
    {1.0e4, 1.0e5, 3.0, 5},    {600.0, 1.0e4, 1.5, 64},   {1.0e4, 1.0e4, 3.0, 5},
    {1.0, 1.0e7, 19.99, 64},   {1.0e7, 1.0e7, 19.99, 64}, {1.0e7, 1.0e7, 0.001, 64},
    {1.0e4, 1.0e5, 6.0, 64},   {1.0e4, 1.0e5, 10.0, 40},  {1.0e4, 1.0e5, 1e-16, 2},
    {1.0e7, 8.9126e6, 1.0, 2}, {1.0, 1.0, 19.99, 64},
};

// Both builds of the values handed over give every position its (n - 1) x D at the source
// load, with every resistor positive and finite, over the whole range the command line takes.
TEST(PositionTable, BothBuildsAttenuateByEqualStepsAtTheSourceLoad) {
    for (const DesignParameters& d : DESIGNS) {
        const model::IdealDesign ideal = compute_ladder_design(d).ideal;
        ASSERT_EQ(ideal.positions.size(), static_cast<std::size_t>(d.steps));
        for (const topology::Topology& topology : topology::TOPOLOGIES) {
            if (topology.kind == topology::BuildKind::relay) {
                continue;  // designed on its own, its positions its codes
            }
            const model::Build build = topology.ideal(ideal);
            EXPECT_NO_THROW(model::check_build(build));
            for (std::size_t n = 1; n < ideal.positions.size(); ++n) {
                ASSERT_EQ(build.positions[n].sections.size(), 1u);
                const model::Section& divider = build.positions[n].sections[0];
                const double r1 = model::series_resistance(build, divider);
                const std::optional<double> r2 = model::shunt_resistance(build, divider);
                const double expected_db = static_cast<double>(n) * d.db_per_step;
                EXPECT_NEAR(textbook_db(r1, r2, d.load_ohm), expected_db,
                            1e-9 + 1e-12 * expected_db)
                    << d.source_ohm << "/" << d.load_ohm << "/" << d.db_per_step << " dB "
                    << topology.name << " position " << n + 1;
                EXPECT_NEAR(textbook_input(r1, r2, d.load_ohm), d.source_ohm, 1e-9 * d.source_ohm)
                    << d.source_ohm << "/" << d.load_ohm << "/" << d.db_per_step << " dB "
                    << topology.name << " position " << n + 1;
            }
        }
    }
}

// Every figure of the table is finite, and the smallest output resistance is the smallest of
// the positions' also for a source above the dialogue's 1000 kOhm.
TEST(PositionTable, FiniteFiguresAndTheTrueExtremes) {
    for (const DesignParameters& d : DESIGNS) {
        const LadderDesign ladder = compute_ladder_design(d);
        double smallest = HUGE_VAL;
        double largest = 0.0;
        for (const model::IdealPosition& p : ladder.ideal.positions) {
            for (const double figure :
                 {p.attenuation_db, p.r1, p.r2.value_or(0.0), p.d_r1.value_or(0.0),
                  p.string_resistor.value_or(0.0), p.input, p.output}) {
                EXPECT_TRUE(std::isfinite(figure)) << d.source_ohm << " position " << p.number;
            }
            if (p.number > 1) {
                smallest = std::min(smallest, p.output);
                largest = std::max(largest, p.output);
            }
        }
        if (d.steps > 1) {
            ASSERT_TRUE(ladder.extremes);
            EXPECT_NEAR(ladder.extremes->min_ohm, smallest, 1e-12 * smallest) << d.source_ohm;
            EXPECT_NEAR(ladder.extremes->max_ohm, largest, 1e-12 * largest) << d.source_ohm;
        }
    }
}

}  // namespace
}  // namespace attenuator::command_design
