#include "topology/relay_topology.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/build.h"
#include "nodal_analysis.h"
#include "test_seed.h"
#include "topology/relay_switching.h"

namespace attenuator::topology {
namespace {

using model::Arm;
using model::Build;
using model::IdealDesign;
using testing::solve_position;

struct RelayCase {
    double source;
    double load;
    double stage_db;
    int stages;
};

// Common designs, a load equal to the source (no termination), the smallest and the
// largest stage counts, and a large step whose deepest code lies thousands of dB down.
const RelayCase CASES[] = {
    {10e3, 100e3, 1.0, 6}, {10e3, 100e3, 0.5, 8}, {600.0, 600.0, 2.0, 5},
    {47e3, 1e6, 3.0, 2},   {1.0, 10e6, 19.99, 8}, {10e6, 10e6, 1e-3, 7},
};

std::string named(const RelayCase& c) {
    return std::to_string(c.source) + "/" + std::to_string(c.load) + "/" +
           std::to_string(c.stage_db) + " dB/" + std::to_string(c.stages);
}

// Every code of the ideal chain attenuates its code times the step and presents the source
// load, as the circuit solved node by node shows; the model's divider-by-divider figures
// agree with the circuit's.
TEST(IdealRelay, EveryCodeStepsByTheStageAndLoadsTheSourceEqually) {
    for (const RelayCase& c : CASES) {
        const IdealDesign design = relay_design(c.source, c.load, c.stage_db, c.stages);
        const Build build = ideal_relay(design);
        ASSERT_NO_THROW(model::check_build(build)) << named(c);
        const std::size_t codes = std::size_t{1} << c.stages;
        ASSERT_EQ(design.positions.size(), codes);
        ASSERT_EQ(build.positions.size(), codes);
        ASSERT_EQ(build.parts.size(),
                  2u * static_cast<std::size_t>(c.stages) + (c.load == c.source ? 0u : 1u));
        EXPECT_EQ(relay_stage_count(design), c.stages);
        for (std::size_t code = 0; code < codes; ++code) {
            const double target = static_cast<double>(code) * c.stage_db;
            EXPECT_EQ(design.positions[code].attenuation_db, target);
            const model::Response model = model::response(build, build.positions[code]);
            const testing::SolvedPosition circuit = solve_position(build, build.positions[code]);
            const std::string where = named(c) + " code " + std::to_string(code);
            EXPECT_NEAR(model.attenuation_db, target, 1e-9 * (1.0 + target)) << where;
            EXPECT_NEAR(circuit.attenuation_db, target, 1e-9 * (1.0 + target)) << where;
            EXPECT_NEAR(model.input, c.source, 1e-12 * c.source) << where;
            EXPECT_NEAR(circuit.input, c.source, 1e-9 * c.source) << where;
            EXPECT_NEAR(model.output, circuit.output, 1e-9 * c.source) << where;
            EXPECT_EQ(design.positions[code].input, model.input) << where;
            EXPECT_EQ(design.positions[code].output, model.output) << where;
            // The stages switched in, in chain order, then the termination.
            const std::size_t stages_in = static_cast<std::size_t>(std::popcount(code));
            EXPECT_EQ(build.positions[code].sections.size(),
                      stages_in + (c.load == c.source && stages_in > 0 ? 0u : 1u))
                << where;
        }
    }
}

// Stage k's parts are found by their roles and hold the values the L-pad asks for; the
// termination is the last stage's neighbour.
TEST(IdealRelay, StagesAndTerminationByRole) {
    const IdealDesign design = relay_design(10e3, 100e3, 1.0, 3);
    const Build build = ideal_relay(design);
    // 10k (1 - q) and 10k q / (1 - q) for q = 10^(-1/20), 10^(-2/20), 10^(-4/20).
    const double expected_series[] = {1087.4906, 2056.7177, 3690.4266};
    const double expected_shunt[] = {81954.816, 38621.161, 17097.139};
    for (int k = 1; k <= 3; ++k) {
        const auto series = model::part_at(build, {k, Arm::series});
        const auto shunt = model::part_at(build, {k, Arm::shunt});
        ASSERT_TRUE(series && shunt);
        EXPECT_NEAR(build.parts[*series].resistor.value, expected_series[k - 1], 1e-4);
        EXPECT_NEAR(build.parts[*shunt].resistor.value, expected_shunt[k - 1], 1e-3);
        EXPECT_EQ(build.parts[*series].ideal_ohm, build.parts[*series].resistor.value);
    }
    const auto termination = model::part_at(build, {4, Arm::shunt});
    ASSERT_TRUE(termination);
    EXPECT_NEAR(build.parts[*termination].resistor.value, 11111.111, 0.001);
    // Code 5 = stages 1 and 3.
    const model::Position& five = build.positions[5];
    ASSERT_EQ(five.sections.size(), 3u);
    EXPECT_EQ(five.sections[0].series,
              std::vector<std::size_t>{*model::part_at(build, {1, Arm::series})});
    EXPECT_EQ(five.sections[1].shunt, model::part_at(build, {3, Arm::shunt}));
    EXPECT_TRUE(five.sections[2].series.empty());
    EXPECT_EQ(five.sections[2].shunt, termination);
}

TEST(RelayDesign, RefusesWhatItCannotBuild) {
    EXPECT_THROW(relay_design(10e3, 9.999e3, 1.0, 4), std::invalid_argument);
    EXPECT_THROW(relay_design(10e3, 100e3, 1.0, RELAY_STAGES_MIN - 1), std::invalid_argument);
    EXPECT_THROW(relay_design(10e3, 100e3, 1.0, RELAY_STAGES_MAX + 1), std::invalid_argument);
    EXPECT_NO_THROW(relay_design(10e3, 100e3, 1.0, RELAY_STAGES_MAX));
}

TEST(RelayPattern, ReadsAsTheCodeInBinary) {
    struct Case {
        std::uint32_t code;
        int stages;
        const char* pattern;
    };
    const Case cases[] = {{0, 2, "00"},      {1, 6, "000001"},     {5, 3, "101"},
                          {32, 6, "100000"}, {255, 8, "11111111"}, {128, 8, "10000000"}};
    for (const Case& c : cases) {
        EXPECT_EQ(relay_pattern(c.code, c.stages), c.pattern) << c.code;
    }
}

// A build of the relay's shape whose every part is off its ideal value by up to 20 %, some
// of them pairs, in a shuffled chain order: what real values do, which no formula of the
// ideal chain describes.
Build spoiled_relay(const IdealDesign& design, std::mt19937_64& random) {
    std::uniform_real_distribution<double> factor(0.8, 1.2);
    std::uniform_int_distribution<int> join(0, 2);
    const auto spoiled = [&](double ohms) {
        switch (join(random)) {
            case 1:
                return model::in_series(0.7 * ohms * factor(random), 0.3 * ohms * factor(random));
            case 2:
                return model::in_parallel(2.0 * ohms * factor(random), 2.0 * ohms * factor(random));
            default:
                return model::single(ohms * factor(random));
        }
    };
    const RelayValues values = relay_values(design, spoiled);
    StageOrder order = natural_order(relay_stage_count(design));
    std::shuffle(order.begin(), order.end(), random);
    return relay_build(design, values, order);
}

// Real values: the model's figures of every code agree with the circuit's, and the chain
// order is the one asked for.
TEST(RelayBuild, EveryCodeOfRealValuesAgreesWithTheCircuit) {
    std::mt19937_64 random(testing::test_seed("relay builds", 21));
    for (int trial = 0; trial < 20; ++trial) {
        const int stages = RELAY_STAGES_MIN + trial % (RELAY_STAGES_MAX - RELAY_STAGES_MIN + 1);
        const IdealDesign design = relay_design(10e3, 47e3, 1.5, stages);
        const Build build = spoiled_relay(design, random);
        ASSERT_NO_THROW(model::check_build(build));
        for (std::size_t code = 0; code < build.positions.size(); ++code) {
            const model::Response model = model::response(build, build.positions[code]);
            const testing::SolvedPosition circuit = solve_position(build, build.positions[code]);
            EXPECT_NEAR(model.attenuation_db, circuit.attenuation_db, 1e-9) << code;
            EXPECT_NEAR(model.input, circuit.input, 1e-9 * circuit.input) << code;
            EXPECT_NEAR(model.output, circuit.output, 1e-9 * circuit.input) << code;
        }
    }
}

// A mute position behind the codes: every stage and the termination, the output grounded;
// the codes and the stage count stay as they were, and the model's input of the shorted
// chain is the circuit's, for ideal and for real values.
TEST(RelayBuild, AMutePositionGroundsEveryStage) {
    std::mt19937_64 random(testing::test_seed("relay mute", 5));
    for (const RelayCase& c : CASES) {
        const IdealDesign plain = relay_design(c.source, c.load, c.stage_db, c.stages);
        const IdealDesign design = relay_design(c.source, c.load, c.stage_db, c.stages, true);
        const std::size_t codes = std::size_t{1} << c.stages;
        ASSERT_EQ(design.positions.size(), codes + 1) << named(c);
        EXPECT_EQ(relay_stage_count(design), c.stages);
        EXPECT_TRUE(design.positions.back().mute);
        for (const Build& build : {ideal_relay(design), spoiled_relay(design, random)}) {
            ASSERT_NO_THROW(model::check_build(build));
            ASSERT_EQ(build.positions.size(), codes + 1);
            const model::Position& mute = build.positions.back();
            EXPECT_TRUE(mute.grounded);
            EXPECT_EQ(mute.sections.size(), build.positions[codes - 1].sections.size());
            const model::Response model = model::response(build, mute);
            const testing::SolvedPosition circuit = solve_position(build, mute);
            EXPECT_NEAR(model.input, circuit.input, 1e-9 * circuit.input) << named(c);
            EXPECT_EQ(model.output, 0.0);
        }
        const Build ideal = ideal_relay(design);
        const Build before = ideal_relay(plain);
        for (std::size_t code = 0; code < codes; ++code) {
            EXPECT_FALSE(ideal.positions[code].grounded);
            EXPECT_EQ(design.positions[code].input, plain.positions[code].input);
            EXPECT_EQ(ideal.positions[code].sections.size(),
                      before.positions[code].sections.size());
        }
    }
}

// The attenuation of a mix of relay states, each stage's relay as in `in` (a code).
double attenuation_of(const Build& build, std::uint32_t in) {
    return solve_position(build, build.positions[in]).attenuation_db;
}

// Between two codes, every mix of the changing relays' states: the loudest passed in any
// order is the switching figure's, and in the safe order (those switching in first, then
// those switching out) no state is louder than the louder code and the quietest is the dip.
TEST(RelaySwitching, AgreesWithEveryMixOfRelayStates) {
    std::mt19937_64 random(testing::test_seed("relay switching", 22));
    for (int trial = 0; trial < 12; ++trial) {
        const int stages = RELAY_STAGES_MIN + trial % 5;
        const IdealDesign design = relay_design(10e3, 100e3, 1.0, stages);
        const Build build = trial == 0 ? ideal_relay(design) : spoiled_relay(design, random);
        std::vector<double> attenuation;
        for (const model::Position& position : build.positions) {
            attenuation.push_back(model::response(build, position).attenuation_db);
        }
        const Switching switching = relay_switching(attenuation);
        ASSERT_EQ(switching.steps.size(), attenuation.size());
        EXPECT_FALSE(switching.steps[0]);
        double worst_transient = -1.0;
        double worst_dip = -1.0;
        for (std::uint32_t code = 1; code < attenuation.size(); ++code) {
            const std::uint32_t before = code - 1;
            const std::uint32_t changing = before ^ code;
            const double louder =
                std::min(attenuation_of(build, before), attenuation_of(build, code));
            const double quieter =
                std::max(attenuation_of(build, before), attenuation_of(build, code));
            double loudest = louder;
            for (std::uint32_t mix = changing;; mix = (mix - 1) & changing) {
                loudest = std::min(loudest, attenuation_of(build, (before & ~changing) | mix));
                if (mix == 0) {
                    break;
                }
            }
            const std::uint32_t going_in = code & changing;
            const std::uint32_t going_out = before & changing;
            double quietest = quieter;
            double safe_loudest = quieter;
            const auto passes = [&](std::uint32_t state) {
                const double db = attenuation_of(build, state);
                quietest = std::max(quietest, db);
                safe_loudest = std::min(safe_loudest, db);
            };
            for (std::uint32_t in = going_in;; in = (in - 1) & going_in) {
                passes(before | in);
                if (in == 0) {
                    break;
                }
            }
            for (std::uint32_t out = going_out;; out = (out - 1) & going_out) {
                passes((before | going_in) & ~out);
                if (out == 0) {
                    break;
                }
            }
            ASSERT_TRUE(switching.steps[code]);
            EXPECT_NEAR(switching.steps[code]->transient_any_order_db, louder - loudest, 1e-9)
                << code;
            EXPECT_NEAR(switching.steps[code]->dip_safe_order_db, quietest - quieter, 1e-9) << code;
            EXPECT_GE(safe_loudest, louder - 1e-9) << code;
            worst_transient = std::max(worst_transient, louder - loudest);
            worst_dip = std::max(worst_dip, quietest - quieter);
        }
        EXPECT_NEAR(switching.worst_transient.db, worst_transient, 1e-9);
        EXPECT_NEAR(switching.worst_dip.db, worst_dip, 1e-9);
    }
}

// The figures of the step from 31 to 32 of a 1 dB, 6-stage design: every stage may briefly
// be out, 31 dB louder than code 31; in the safe order all are in, 31 dB below code 32.
TEST(RelaySwitching, TheWorstStepOfSixStages) {
    std::vector<double> attenuation;
    for (int code = 0; code < 64; ++code) {
        attenuation.push_back(code * 1.0);
    }
    const Switching switching = relay_switching(attenuation);
    EXPECT_EQ(switching.worst_transient.code, 32u);
    EXPECT_EQ(switching.worst_transient.db, 31.0);
    EXPECT_EQ(switching.worst_dip.code, 32u);
    EXPECT_EQ(switching.worst_dip.db, 31.0);
    // From 4 to 5 only stage 1 moves: nothing passes between.
    EXPECT_EQ(switching.steps[5]->transient_any_order_db, 0.0);
    EXPECT_EQ(switching.steps[5]->dip_safe_order_db, 0.0);
    // From 5 to 6 stage 1 goes out and stage 2 in: 4 (both out) or 7 (both in).
    EXPECT_EQ(switching.steps[6]->transient_any_order_db, 1.0);
    EXPECT_EQ(switching.steps[6]->dip_safe_order_db, 1.0);
    EXPECT_THROW(relay_switching(std::vector<double>{0.0}), std::invalid_argument);
}

}  // namespace
}  // namespace attenuator::topology
