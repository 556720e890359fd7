#include "model/power.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "nodal_analysis.h"
#include "test_seed.h"

namespace attenuator::model {
namespace {

// R1 = 1k, R2 = 1k, load 1k at 3 V: 1.5k input, 2 mA, 1 V at the wiper.
TEST(PositionPower, OneDividerByHand) {
    Build build;
    build.load = 1000.0;
    build.parts = {{single(1000.0), {1, Arm::series}, 1000.0},
                   {single(1000.0), {1, Arm::shunt}, 1000.0}};
    build.positions = {{{Section{{0}, 1}}}};
    const std::vector<PiecePowers> powers = position_power(build, build.positions[0], 3.0);
    EXPECT_DOUBLE_EQ(powers[0][0], 4e-3);
    EXPECT_DOUBLE_EQ(powers[1][0], 1e-3);
    EXPECT_EQ(powers[0][1], 0.0);
}

// The same divider with R1 as 600 + 400 and R2 as 2k || 2k: a series pair's pieces share its
// current, a parallel pair's its voltage. A second position uses neither.
TEST(PositionPower, PairsShareCurrentOrVoltage) {
    Build build;
    build.load = 1000.0;
    build.parts = {{in_series(600.0, 400.0), {1, Arm::series}, 1000.0},
                   {in_parallel(2000.0, 2000.0), {1, Arm::shunt}, 1000.0},
                   {single(47.0), {2, Arm::series}, 47.0}};
    build.positions = {{{Section{{0}, 1}}}, {{Section{{2}, std::nullopt}}}};
    const std::vector<PiecePowers> at_one = position_power(build, build.positions[0], 3.0);
    EXPECT_DOUBLE_EQ(at_one[0][0], 2.4e-3);
    EXPECT_DOUBLE_EQ(at_one[0][1], 1.6e-3);
    EXPECT_DOUBLE_EQ(at_one[1][0], 0.5e-3);
    EXPECT_DOUBLE_EQ(at_one[1][1], 0.5e-3);
    EXPECT_EQ(at_one[2][0], 0.0);
    const std::vector<PiecePowers> largest = largest_power(build, 3.0);
    EXPECT_DOUBLE_EQ(largest[0][0], 2.4e-3);
    // Position 2: 3 V over 47 + 1k.
    EXPECT_DOUBLE_EQ(largest[2][0], 47.0 * std::pow(3.0 / 1047.0, 2));
}

// A grounded chain: the short takes the last section's current and its shunt nothing.
TEST(PositionPower, GroundedEndTakesTheCurrent) {
    Build build;
    build.load = 1000.0;
    build.parts = {{single(1000.0), {1, Arm::series}, 1000.0},
                   {single(1000.0), {1, Arm::shunt}, 1000.0},
                   {single(1000.0), {2, Arm::series}, 1000.0},
                   {single(5000.0), {2, Arm::shunt}, 5000.0}};
    Position muted{{Section{{0}, 1}, Section{{2}, 3}}, true};
    build.positions = {muted};
    const std::vector<PiecePowers> powers = position_power(build, muted, 3.0);
    EXPECT_DOUBLE_EQ(powers[0][0], 4e-3);  // 1k || 1k behind 1k: 2 mA
    EXPECT_DOUBLE_EQ(powers[1][0], 1e-3);
    EXPECT_DOUBLE_EQ(powers[2][0], 1e-3);
    EXPECT_EQ(powers[3][0], 0.0);
    // A grounded position without series resistance shorts the input.
    build.positions = {{{Section{{}, 1}}, true}};
    EXPECT_THROW(position_power(build, build.positions[0], 1.0), std::invalid_argument);
}

// Random chains of dividers (sections of zero to three series parts, a shunt or none,
// single parts and pairs from 1 ohm to 10M, grounded or not) against the circuit solved node
// by node, and against the power the source delivers. The node voltages of a circuit of
// such spread carry errors of about 1e-19 of the level times its conditioning, which leaves
// a piece far smaller than the whole with no more figures than that: each piece is checked
// to 1e-9 of itself or 1e-12 of the whole.
TEST(PositionPower, AgreesWithTheCircuitSolvedByNodes) {
    std::mt19937_64 random(testing::test_seed("power chains", 41));
    std::uniform_real_distribution<double> decades(0.0, 7.0);
    const auto ohms = [&] { return std::pow(10.0, decades(random)); };
    const auto resistor = [&]() -> Resistor {
        switch (random() % 3) {
            case 0:
                return in_series(ohms(), ohms());
            case 1:
                return in_parallel(ohms(), ohms());
            default:
                return single(ohms());
        }
    };
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(trial);
        Build build;
        build.load = ohms();
        Position position;
        const int sections = 1 + static_cast<int>(random() % 4);
        for (int k = 1; k <= sections; ++k) {
            Section section;
            const int links = static_cast<int>(random() % 4);
            for (int link = 0; link < links; ++link) {
                section.series.push_back(add_part(build, {resistor(), {k, Arm::series}, 0.0}));
            }
            if (random() % 4 != 0) {
                section.shunt = add_part(build, {resistor(), {k, Arm::shunt}, 0.0});
            }
            position.sections.push_back(std::move(section));
        }
        position.grounded = random() % 3 == 0;
        if (position.grounded && position.sections.front().series.empty()) {
            position.sections.front().series.push_back(
                add_part(build, {single(ohms()), {1, Arm::series}, 0.0}));
        }
        const double level = 0.001 + 10.0 * (static_cast<double>(random() % 1000) / 1000.0);
        const std::vector<PiecePowers> powers = position_power(build, position, level);
        const std::vector<std::array<double, 2>> solved =
            testing::solve_piece_powers(build, position, level);
        ASSERT_EQ(powers.size(), solved.size());
        const Response response = model::response(build, position);
        const double delivered = level * level / response.input;
        double dissipated = 0.0;
        for (std::size_t i = 0; i < powers.size(); ++i) {
            for (std::size_t slot = 0; slot < 2; ++slot) {
                const double expected = solved[i][slot];
                EXPECT_NEAR(powers[i][slot], expected, 1e-9 * expected + 1e-12 * delivered)
                    << "part " << i << " piece " << slot;
                dissipated += powers[i][slot];
            }
        }
        // What reaches the wiper load, from the loss the model gives the position.
        if (!position.grounded) {
            const double at_load = level * std::pow(10.0, -response.attenuation_db / 20.0);
            dissipated += at_load * at_load / build.load;
        }
        EXPECT_NEAR(dissipated, delivered, 1e-12 * delivered);
    }
}

}  // namespace
}  // namespace attenuator::model
