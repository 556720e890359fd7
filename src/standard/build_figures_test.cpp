/*
 * Recomputes the figures of whole builds from their resistors and compares them with figures_of.
 * builds supplies ladders and strings, of single values and of pairs, and the main test follows
 * each from position 1 upwards, carrying the string's sum and the previous loss along. Two smaller
 * tests cover the limits for ideal values and a build soldered by hand whose errors have opposite
 * signs.
 */
#include "standard/build_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "design_cases.h"
#include "reference_design.h"
#include "textbook_divider.h"

namespace attenuator::standard {
namespace {

using attenuator::testing::reference_design;
using model::Arm;

// The design stays beside the figures because the expected source, load and step are read from it;
// name identifies the build when a check fails.
struct Built {
    std::string name;
    model::IdealDesign design;
    BuildFigures figures;
};

// Three designs, each with and without pairs and as ladder and string, give 12 builds. The loads
// lie both above and below the source, and the 0.05 dB step is much finer than the spacing of E24
// values, so rounding errors are large beside it.
std::vector<Built> builds() {
    std::vector<Built> result;
    const model::IdealDesign designs[] = {reference_design(10e3, 100e3, 2.0, 24),
                                          reference_design(10e3, 5e3, 1.0, 12),
                                          reference_design(600.0, 6e3, 0.05, 6)};
    for (const model::IdealDesign& design : designs) {
        for (bool combine : {false, true}) {
            const std::string name = std::to_string(design.source) + "/" +
                                     std::to_string(design.load) + (combine ? " combined" : "");
            for (bool tapped : {false, true}) {
                result.push_back(
                    {name + (tapped ? " string" : " ladder"), design,
                     figures_of(design, Series::e24, combine, ChoiceRule{},
                                testing::nearest_build(design, Series::e24, combine, tapped))});
            }
        }
    }
    return result;
}

// The sum a + b must not be 0.
double parallel(double a, double b) {
    return a * b / (a + b);
}

// The value of position n's own part at arm, if it has one.
std::optional<double> own_value(const model::Build& build, int n, Arm arm) {
    // In a string this is only the link added at n, not the whole resistance above the tap.
    const std::optional<std::size_t> index = model::part_at(build, {n, arm});
    return index ? std::optional<double>(build.parts[*index].resistor.value) : std::nullopt;
}

// Every figure worked out again from the chosen resistors alone, found by their roles: the
// ladder's R1 its own part, the string's the running sum of the links.
TEST(BuildFigures, ComputedFromTheChosenValues) {
    for (const Built& built : builds()) {
        SCOPED_TRACE(built.name);
        const model::IdealDesign& design = built.design;
        const BuildFigures& figures = built.figures;
        ASSERT_EQ(figures.positions.size(), design.positions.size());
        // These two carry over from one position to the next, so the loop has to run in switch
        // order.
        double string_sum = 0.0;
        double previous_loss = 0.0;
        double worst_loss = 0.0;
        double worst_step = 0.0;
        double worst_input = 0.0;
        for (std::size_t i = 0; i < figures.positions.size(); ++i) {
            const PositionFigures& p = figures.positions[i];
            const int n = static_cast<int>(i + 1);
            EXPECT_EQ(p.position, n);
            const std::optional<double> own_r1 = own_value(figures.build, n, Arm::series);
            double r1 = own_r1.value_or(0.0);
            // Position 1 has no series part and adds 0. With links of 1000 and 500 at positions 2
            // and 3, the string's R1 is 1000 and then 1500, where a ladder would have 1000 and
            // 500.
            if (figures.build.tapped_chain) {
                string_sum += r1;
                r1 = string_sum;
            }
            EXPECT_EQ(p.real_r1, r1);
            const std::optional<double> r2 = own_value(figures.build, n, Arm::shunt);
            // Without a shunt the load alone is the lower arm of the divider.
            const double shunt = r2 ? parallel(*r2, design.load) : design.load;
            const double loss = attenuator::testing::textbook_db(r1, r2, design.load);
            // Position 1 aims at 0 dB and every later one at a further step, so with 2 dB steps
            // position 4 aims at 6 dB.
            const double target = static_cast<double>(i) * design.step_db;
            EXPECT_EQ(p.target_db, design.positions[i].attenuation_db);
            EXPECT_NEAR(p.attenuation_db, loss, 1e-12);
            EXPECT_NEAR(p.attenuation_error_db, loss - target, 1e-12);
            if (i == 0) {
                EXPECT_FALSE(p.step_db.has_value());
                EXPECT_FALSE(p.step_error_db.has_value());
            } else {
                ASSERT_TRUE(p.step_db.has_value());
                EXPECT_NEAR(*p.step_db, loss - previous_loss, 1e-12);
                EXPECT_NEAR(*p.step_error_db, loss - previous_loss - design.step_db, 1e-12);
                // Magnitudes are compared but the signed error is kept, as figures_of does; the
                // worst loss and input below follow the same rule.
                if (std::fabs(*p.step_error_db) > std::fabs(worst_step)) {
                    worst_step = *p.step_error_db;
                }
            }
            const double input = r1 + shunt;
            EXPECT_NEAR(p.input_resistance, input, 1e-9);
            EXPECT_NEAR(p.input_error_percent, (input - design.source) / design.source * 100.0,
                        1e-9);
            EXPECT_NEAR(p.output_resistance, r1 == 0.0 ? 0.0 : parallel(r1, shunt), 1e-9);
            if (std::fabs(loss - target) > std::fabs(worst_loss)) {
                worst_loss = loss - target;
            }
            if (std::fabs(p.input_error_percent) > std::fabs(worst_input)) {
                worst_input = p.input_error_percent;
            }
            previous_loss = loss;
        }
        EXPECT_NEAR(figures.worst_attenuation_db.error, worst_loss, 1e-12);
        // Looks up the row the reported position names, to show that error and position belong
        // together. Positions count from 1, hence the - 1.
        EXPECT_EQ(
            figures.worst_attenuation_db.error,
            figures.positions[static_cast<std::size_t>(figures.worst_attenuation_db.position - 1)]
                .attenuation_error_db);
        // Can be exact, since worst_input was picked from the reported errors themselves and not
        // worked out again.
        EXPECT_EQ(figures.worst_input_percent.error, worst_input);
        ASSERT_TRUE(figures.worst_step_db.has_value());
        EXPECT_NEAR(figures.worst_step_db->error, worst_step, 1e-12);
    }
}

// A part is flagged when the value its place asks for lies outside 1 ohm ... 10 megohm, both
// ends inside, whatever value was soldered there.
TEST(BuildFigures, OutOfRangeIdealsAreFlagged) {
    struct Case {
        double ideal;
        bool out;
    };
    // nextafter gives the closest double beyond each limit, so the cases prove that the limits
    // themselves are in range and the very next value is not. NaN has to count as out of range
    // too.
    const double below_lowest = std::nextafter(LOWEST_VALUE, 0.0);
    const double above_highest = std::nextafter(HIGHEST_VALUE, INFINITY);
    const Case cases[] = {{0.69, true},    {below_lowest, true},   {LOWEST_VALUE, false},
                          {4700.0, false}, {HIGHEST_VALUE, false}, {above_highest, true},
                          {12.0e6, true},  {std::nan(""), true}};
    for (const Case& c : cases) {
        // The soldered value is in range in every case, so only the ideal can cause the flag.
        const model::Part part{model::single(LOWEST_VALUE), {2, Arm::series}, c.ideal};
        EXPECT_EQ(ideal_out_of_range(part), c.out) << c.ideal;
    }
}

TEST(BuildFigures, WorstKeepsTheSignAndTheFirstPosition) {
    const model::IdealDesign design = reference_design(10e3, 100e3, 1.0, 3);
    model::Build build;
    build.load = design.load;
    // Three positions of one empty section each; the indices returned by solder are then written
    // into them.
    build.positions.assign(3, model::Position{{model::Section{}}});
    // Adds to build by reference and returns the part's index, which the section stores. The ideal
    // equals the soldered value, as the test doesn't look at it.
    const auto solder = [&build](int n, Arm arm, double ohms) {
        return model::add_part(build, {model::single(ohms), {n, arm}, ohms});
    };
    build.positions[0].sections[0].shunt = solder(1, Arm::shunt, 11000.0);
    // 1000 over 10000 || 100000 = 9091 loses about 0.91 dB where 1 dB is asked for, an error near
    // -0.09. At position 3, 3000 over 6800 || 100000 = 6367 loses about 3.35 dB instead of 2, an
    // error near +1.35, so position 3 is the worst.
    build.positions[1].sections[0].series = {solder(2, Arm::series, 1000.0)};  // too little loss
    build.positions[1].sections[0].shunt = solder(2, Arm::shunt, 10000.0);
    build.positions[2].sections[0].series = {solder(3, Arm::series, 3000.0)};  // too much
    build.positions[2].sections[0].shunt = solder(3, Arm::shunt, 6800.0);
    const BuildFigures figures = figures_of(design, Series::e24, false, ChoiceRule{}, build);
    const double errors[] = {figures.positions[1].attenuation_error_db,
                             figures.positions[2].attenuation_error_db};
    // errors[0] belongs to position 2 and errors[1] to position 3, so worst - 2 leads back to the
    // right entry.
    const int worst = std::fabs(errors[0]) > std::fabs(errors[1]) ? 2 : 3;
    EXPECT_EQ(figures.worst_attenuation_db.position, worst);
    EXPECT_EQ(figures.worst_attenuation_db.error, errors[worst - 2]);
    EXPECT_LT(errors[0], 0.0);
    EXPECT_GT(errors[1], 0.0);
    // No series part means R1 is 0: the output resistance and the loss are then exactly 0,
    // whatever the 11000 shunt is.
    EXPECT_EQ(figures.positions[0].output_resistance, 0.0);
    EXPECT_EQ(figures.positions[0].attenuation_error_db, 0.0);
}

}  // namespace
}  // namespace attenuator::standard
