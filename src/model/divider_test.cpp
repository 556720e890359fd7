#include "model/divider.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "model/resistor.h"
#include "reference_design.h"
#include "textbook_divider.h"

namespace attenuator::model {
namespace {

using attenuator::testing::reference_design;
using attenuator::testing::textbook_db;
using attenuator::testing::textbook_input;

// How many doubles lie between a and b, both finite and not negative.
std::int64_t ulps_apart(double a, double b) {
    return std::llabs(std::bit_cast<std::int64_t>(a) - std::bit_cast<std::int64_t>(b));
}

// The designs whose positions make the tables of dividers below: common ones, a load just
// above the source, a load below it (positions without a shunt), fine and coarse steps.
struct DesignCase {
    double source, load, step_db;
    int count;
};
constexpr DesignCase DESIGNS[] = {{10e3, 100e3, 2.0, 24}, {50e3, 470e3, 1.5, 47},
                                  {10e3, 20e3, 1.0, 16},  {10e3, 5e3, 1.0, 12},
                                  {600.0, 10e3, 0.5, 64}, {1e6, 1e7, 3.0, 40}};

std::string named(const DesignCase& d, int n) {
    return std::to_string(d.source) + "/" + std::to_string(d.load) + "/" +
           std::to_string(d.step_db) + " dB, position " + std::to_string(n);
}

// One position's divider: R1, R2 (none: no shunt) and the wiper load.
struct Divider {
    double r1;
    std::optional<double> r2;
    double load;
};

// Dividers worked out by hand, with figures that are exact or nearly so in binary: the
// loaded shunt, the input and output resistances, and the voltage gain input / loaded shunt
// whose 20 log10 is the loss.
struct HandDivider {
    double r1;
    std::optional<double> r2;
    double load;
    double loaded, input, output, gain;
};
const HandDivider HAND[] = {
    {0.0, std::nullopt, 1e5, 1e5, 1e5, 0.0, 1.0},
    {0.0, 1e5, 1e5, 5e4, 5e4, 0.0, 1.0},
    {1000.0, 3000.0, 6000.0, 2000.0, 3000.0, 2000.0 / 3.0, 1.5},
    {9000.0, 2000.0, 2000.0, 1000.0, 10000.0, 900.0, 10.0},
    {3000.0, 1500.0, 3000.0, 1000.0, 4000.0, 750.0, 4.0},
    {99000.0, std::nullopt, 1000.0, 1000.0, 100000.0, 990.0, 100.0},
    {4700.0, std::nullopt, 600.0, 600.0, 5300.0, 28200.0 / 53.0, 53.0 / 6.0},
};

TEST(TextbookDivider, AgreesWithDividersWorkedOutByHand) {
    for (const HandDivider& c : HAND) {
        SCOPED_TRACE("R1 " + std::to_string(c.r1) + ", RL " + std::to_string(c.load));
        const double db = 20.0 * std::log10(c.gain);
        EXPECT_LE(ulps_apart(loaded_shunt(c.r2, c.load), c.loaded), 2);
        EXPECT_LE(ulps_apart(input_resistance(c.r1, c.r2, c.load), c.input), 2);
        EXPECT_LE(ulps_apart(output_resistance(c.r1, c.r2, c.load), c.output), 2);
        EXPECT_LE(ulps_apart(attenuation_db(c.r1, c.r2, c.load), db), 4)
            << attenuation_db(c.r1, c.r2, c.load) << " against " << db;
        if (c.r1 == 0.0) {
            // A wire loses nothing, and says so with +0, not -0.
            EXPECT_FALSE(std::signbit(attenuation_db(c.r1, c.r2, c.load)));
            continue;
        }
        // Each arm back from the loss and the other arm.
        EXPECT_NEAR(exact_series(c.r2, c.load, db), c.r1, 1e-14 * c.r1);
        if (c.r2) {
            const std::optional<double> shunt = exact_shunt(c.r1, c.load, db);
            ASSERT_TRUE(shunt);
            EXPECT_NEAR(*shunt, *c.r2, 1e-14 * *c.r2);
        }
    }
}

// The ladder formulas give every position with a shunt the input resistance of the source
// and the loss (n - 1) D: the divider, and the arms worked back from that loss, must agree.
// Where the load is not above S q, no positive shunt reaches the loss and exact_shunt says so.
TEST(TextbookDivider, AgreesWithTheLadderFormulasOverReferenceDesigns) {
    for (const DesignCase& d : DESIGNS) {
        const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
        for (const IdealPosition& p : design.positions) {
            SCOPED_TRACE(named(d, p.number));
            const double output_conductance =
                (p.r1 > 0.0 ? 1.0 / p.r1 : 0.0) + (p.r2 ? 1.0 / *p.r2 : 0.0) + 1.0 / d.load;
            if (p.r1 > 0.0) {
                EXPECT_NEAR(output_resistance(p.r1, p.r2, d.load), 1.0 / output_conductance,
                            1e-14 * p.output);
            }
            if (p.number == 1) {
                EXPECT_EQ(output_resistance(p.r1, p.r2, d.load), 0.0);
                continue;
            }
            const std::optional<double> shunt = exact_shunt(p.r1, d.load, p.attenuation_db);
            ASSERT_EQ(shunt.has_value(), p.r2.has_value());
            if (!p.r2) {
                continue;
            }
            EXPECT_NEAR(*shunt, *p.r2, 1e-14 * *p.r2);
            EXPECT_NEAR(exact_series(p.r2, d.load, p.attenuation_db), p.r1, 1e-14 * p.r1);
            EXPECT_NEAR(attenuation_db(p.r1, p.r2, d.load), p.attenuation_db,
                        1e-14 * p.attenuation_db);
            EXPECT_NEAR(input_resistance(p.r1, p.r2, d.load), d.source, 1e-14 * d.source);
            const double f = d.source * std::pow(10.0, -p.attenuation_db / 20.0);
            EXPECT_NEAR(loaded_shunt(p.r2, d.load), f, 1e-14 * f);
        }
    }
}

TEST(TextbookDivider, NoExactShuntWhereNoPositiveFiniteOneGivesTheLoss) {
    struct Case {
        const char* what;
        double r1, load, target_db;
    };
    const Case cases[] = {
        {"no loss", 1000.0, 6000.0, 0.0},
        {"a gain", 1000.0, 6000.0, -3.0},
        {"a wire", 0.0, 6000.0, 6.0},
        {"a loss too small to tell from none", 1000.0, 6000.0, 1e-17},
        {"R1 alone into the load loses more", 99000.0, 1000.0, 20.0},
        {"R1 alone into the load loses a little more", 99000.0, 1000.0, 39.99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exact_shunt(c.r1, c.load, c.target_db), std::nullopt) << c.what;
    }
    // A little beyond the loss of R1 into the load alone, a shunt far above the load gives it.
    const std::optional<double> large = exact_shunt(99000.0, 1000.0, 40.01);
    ASSERT_TRUE(large);
    EXPECT_GT(*large, 100.0 * 1000.0);
}

// The dividers of the reference designs and a few more, from a wire to beyond 100 dB, with a
// shunt and without one, the load above the source and below it.
std::vector<Divider> dividers() {
    std::vector<Divider> table = {
        {2056.7, 38792.0, 1.0e5}, {9968.4, 31.6, 1.0e5}, {1.0, 1.0e7, 10.0}};
    for (const HandDivider& c : HAND) {
        table.push_back({c.r1, c.r2, c.load});
    }
    for (const DesignCase& d : DESIGNS) {
        for (const IdealPosition& p :
             reference_design(d.source, d.load, d.step_db, d.count).positions) {
            table.push_back({p.r1, p.r2, d.load});
        }
    }
    return table;
}

// The tolerance analysis's conductance form and the printed textbook form are two
// roundings of the same divider: they must agree to a few ulps, and with the textbook
// formula worked out apart from both.
TEST(Divider, TheTwoFormsAgree) {
    for (const Divider& c : dividers()) {
        SCOPED_TRACE("R1 " + std::to_string(c.r1) + ", R2 " +
                     (c.r2 ? std::to_string(*c.r2) : std::string("none")) + ", RL " +
                     std::to_string(c.load));
        const double conductance = c.r2 ? shunt_conductance(*c.r2, 1.0 / c.load) : 1.0 / c.load;
        const double db = loss_db(loss_ratio(c.r1, conductance));
        const double input = input_through_conductance(c.r1, conductance);
        EXPECT_LE(ulps_apart(db, attenuation_db(c.r1, c.r2, c.load)), 8)
            << db << " against " << attenuation_db(c.r1, c.r2, c.load);
        EXPECT_LE(ulps_apart(input, input_resistance(c.r1, c.r2, c.load)), 8)
            << input << " against " << input_resistance(c.r1, c.r2, c.load);
        const double expected_db = textbook_db(c.r1, c.r2, c.load);
        const double expected_input = textbook_input(c.r1, c.r2, c.load);
        EXPECT_NEAR(db, expected_db, 1e-12 * (1.0 + expected_db));
        EXPECT_NEAR(input, expected_input, 1e-13 * expected_input);
    }
}

TEST(Divider, TheMismatchIsTheDifferenceOfTwoAttenuations) {
    const double ratios[][2] = {{0.0, 0.0}, {0.25, 0.2501}, {3.0, 2.5}, {0.0, 1e-9}, {40.0, 1.0}};
    for (const auto& pair : ratios) {
        const double a = pair[0];
        const double b = pair[1];
        const double difference = loss_db(b) - loss_db(a);
        EXPECT_NEAR(loss_db(mismatch_ratio(a, b)), std::fabs(difference), 1e-12) << a << " " << b;
        EXPECT_EQ(mismatch_ratio(a, b), mismatch_ratio(b, a));
    }
    EXPECT_EQ(mismatch_ratio(0.7, 0.7), 0.0);
}

TEST(Join, SeriesAddsAndParallelAddsConductances) {
    EXPECT_EQ(joined(Join::single, 470.0, 1.0e6), 470.0);
    EXPECT_EQ(joined(Join::series, 470.0, 33.0), 503.0);
    EXPECT_NEAR(joined(Join::parallel, 1000.0, 4000.0), 800.0, 1e-12);
    EXPECT_NEAR(joined(Join::parallel, 2200.0, 2200.0), 1100.0, 1e-12);
    EXPECT_NEAR(joined(in_parallel(10000.0, 15000.0)), 6000.0, 1e-11);
    // The printed whole of each join, and how many parts it takes.
    EXPECT_EQ(single(470.0).value, 470.0);
    EXPECT_EQ(in_series(470.0, 33.0).value, 503.0);
    EXPECT_EQ(in_parallel(10000.0, 15000.0).value, 6000.0);
    EXPECT_EQ(single(470.0).part_count(), 1u);
    EXPECT_EQ(in_series(470.0, 33.0).part_count(), 2u);
    EXPECT_EQ(in_parallel(10000.0, 15000.0).part_count(), 2u);
}

}  // namespace
}  // namespace attenuator::model
