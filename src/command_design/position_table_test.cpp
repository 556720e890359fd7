#include "command_design/position_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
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

struct LawCase {
    DesignParameters loads;  // the source and the wiper load; the step and count unused
    std::vector<double> law_db;
};

// Laws at the ends of what the command line takes: beginning at 0 dB or above it (down to
// 1e-300 dB), uneven steps, the deepest loss, and a single position.
const LawCase LAWS[] = {
    {{1.0e4, 1.0e5, 0.0, 0}, {0, 2, 4, 6, 10, 20, 40, 60}},
    {{1.0e4, 1.0e5, 0.0, 0}, {3, 6, 10}},
    {{600.0, 1.0e4, 0.0, 0}, {1e-300, 0.5, 1259.99}},
    {{1.0, 1.0e7, 0.0, 0}, {0.1, 1259.99}},
    {{1.0e7, 1.0e7, 0.0, 0}, {6}},
    {{1.0e4, 5.0e3, 0.0, 0}, {0, 10, 20}},
};

// Every position of a law has its own loss at the source load in both builds, its step the
// difference from the one before; the extremes are those of the positions that lose.
TEST(PositionTable, EveryPositionOfALawHasItsOwnLoss) {
    for (const LawCase& c : LAWS) {
        const LadderDesign ladder = compute_ladder_design(c.loads, c.law_db);
        const model::IdealDesign& ideal = ladder.ideal;
        ASSERT_EQ(ideal.positions.size(), c.law_db.size());
        double smallest = HUGE_VAL;
        double largest = 0.0;
        for (std::size_t i = 0; i < c.law_db.size(); ++i) {
            const model::IdealPosition& p = ideal.positions[i];
            EXPECT_EQ(p.attenuation_db, c.law_db[i]);
            EXPECT_EQ(p.step_db.has_value(), i > 0);
            if (i > 0) {
                EXPECT_EQ(*p.step_db, c.law_db[i] - c.law_db[i - 1]);
            }
            // A position that loses has its R1 from the input, as the string's first link
            // where it is position 1.
            EXPECT_EQ(p.string_resistor.has_value(), c.law_db[i] > 0.0);
            if (c.law_db[i] > 0.0) {
                smallest = std::min(smallest, p.output);
                largest = std::max(largest, p.output);
            }
        }
        for (const topology::Topology& topology : topology::TOPOLOGIES) {
            if (topology.kind == topology::BuildKind::relay) {
                continue;
            }
            const model::Build build = topology.ideal(ideal);
            EXPECT_NO_THROW(model::check_build(build));
            for (std::size_t i = 0; i < c.law_db.size(); ++i) {
                const model::Section& divider = build.positions[i].sections[0];
                const double r1 = model::series_resistance(build, divider);
                const std::optional<double> r2 = model::shunt_resistance(build, divider);
                const double expected_db = c.law_db[i];
                EXPECT_NEAR(textbook_db(r1, r2, c.loads.load_ohm), expected_db,
                            1e-9 + 1e-12 * expected_db)
                    << c.loads.source_ohm << " " << topology.name << " position " << i + 1;
                if (c.loads.load_ohm > c.loads.source_ohm || expected_db > 0.0) {
                    EXPECT_NEAR(textbook_input(r1, r2, c.loads.load_ohm), c.loads.source_ohm,
                                1e-9 * c.loads.source_ohm)
                        << topology.name << " position " << i + 1;
                }
            }
        }
        ASSERT_TRUE(ladder.extremes);
        EXPECT_NEAR(ladder.extremes->min_ohm, smallest, 1e-12 * smallest);
        EXPECT_NEAR(ladder.extremes->max_ohm, largest, 1e-12 * largest);
    }
}

// The first count positions of a and b are the same, field for field and bit for bit, and so
// are the output-resistance extremes.
void expect_same_positions(const LadderDesign& a, const LadderDesign& b, std::size_t count) {
    ASSERT_GE(a.ideal.positions.size(), count);
    ASSERT_GE(b.ideal.positions.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE("position " + std::to_string(i + 1));
        const model::IdealPosition& p = a.ideal.positions[i];
        const model::IdealPosition& q = b.ideal.positions[i];
        EXPECT_EQ(p.mute, q.mute);
        EXPECT_EQ(p.attenuation_db, q.attenuation_db);
        EXPECT_EQ(p.step_db, q.step_db);
        EXPECT_EQ(p.r1, q.r1);
        EXPECT_EQ(p.r2, q.r2);
        EXPECT_EQ(p.d_r1, q.d_r1);
        EXPECT_EQ(p.string_resistor, q.string_resistor);
        EXPECT_EQ(p.input, q.input);
        EXPECT_EQ(p.output, q.output);
    }
    ASSERT_EQ(a.extremes.has_value(), b.extremes.has_value());
    if (a.extremes) {
        EXPECT_EQ(a.extremes->max_ohm, b.extremes->max_ohm);
        EXPECT_EQ(a.extremes->min_ohm, b.extremes->min_ohm);
    }
}

// Equal steps written as a law whose losses are the same doubles design the same positions,
// bit for bit.
TEST(PositionTable, EqualStepsAsALawDesignTheSame) {
    const DesignParameters d{1.0e4, 1.0e5, 2.0, 24};
    std::vector<double> law;
    for (int n = 1; n <= d.steps; ++n) {
        law.push_back(static_cast<double>(n - 1) * d.db_per_step);
    }
    const LadderDesign steps = compute_ladder_design(d);
    const LadderDesign lawful = compute_ladder_design({d.source_ohm, d.load_ohm, 0.0, 0}, law);
    expect_same_positions(steps, lawful, law.size());
}

// A mute position behind the others leaves them as they were, bit for bit, and loads the
// source with the source load in both builds: the ladder's R1 is the source load, the
// string's last link the rest of the string, S x 10^(-A / 20) behind the last loss A.
TEST(PositionTable, AMutePositionEndsTheSwitchAtTheSourceLoad) {
    for (DesignParameters d : DESIGNS) {
        d.steps = static_cast<std::int16_t>(std::min<int>(d.steps, MAX_STEPS - 1));
        const LadderDesign plain = compute_ladder_design(d);
        d.mute = true;
        const LadderDesign muted = compute_ladder_design(d);
        SCOPED_TRACE(::testing::Message() << d.source_ohm << "/" << d.load_ohm << "/"
                                          << d.db_per_step << " dB x " << d.steps);
        ASSERT_EQ(muted.ideal.positions.size(), plain.ideal.positions.size() + 1);
        expect_same_positions(plain, muted, plain.ideal.positions.size());
        EXPECT_FALSE(plain.record.has_mute);
        EXPECT_TRUE(muted.record.has_mute);

        const model::IdealPosition& mute = muted.ideal.positions.back();
        EXPECT_TRUE(mute.mute);
        EXPECT_EQ(mute.number, d.steps + 1);
        EXPECT_EQ(mute.r1, d.source_ohm);
        EXPECT_FALSE(mute.r2.has_value());
        EXPECT_FALSE(mute.step_db.has_value());
        EXPECT_EQ(mute.input, d.source_ohm);
        EXPECT_EQ(mute.output, 0.0);
        const long double last_db = static_cast<long double>(d.steps - 1) * d.db_per_step;
        const long double rest = d.source_ohm * std::pow(10.0L, -last_db / 20.0L);
        ASSERT_TRUE(mute.string_resistor.has_value());
        EXPECT_NEAR(*mute.string_resistor, static_cast<double>(rest),
                    static_cast<double>(1e-12L * rest));
        EXPECT_NEAR(*mute.d_r1, d.source_ohm - plain.ideal.positions.back().r1,
                    1e-12 * d.source_ohm);

        for (const topology::Topology& topology : topology::TOPOLOGIES) {
            if (topology.kind == topology::BuildKind::relay) {
                continue;
            }
            const model::Build build = topology.ideal(muted.ideal);
            EXPECT_NO_THROW(model::check_build(build));
            ASSERT_EQ(build.positions.size(), muted.ideal.positions.size());
            const model::Position& grounded = build.positions.back();
            EXPECT_TRUE(grounded.grounded) << topology.name;
            EXPECT_FALSE(grounded.sections.front().shunt.has_value()) << topology.name;
            const model::Response response = model::response(build, grounded);
            EXPECT_NEAR(response.input, d.source_ohm, 1e-9 * d.source_ohm) << topology.name;
            EXPECT_EQ(response.output, 0.0);
            for (std::size_t i = 0; i + 1 < build.positions.size(); ++i) {
                EXPECT_FALSE(build.positions[i].grounded);
            }
        }
    }
}

}  // namespace
}  // namespace attenuator::command_design
