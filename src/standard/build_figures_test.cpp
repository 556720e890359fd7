#include "standard/build_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "standard/ladder_build.h"
#include "standard/reference_designs.h"
#include "standard/string_build.h"
#include "textbook_divider.h"

namespace attenuator::standard {
namespace {

struct Built {
    std::string name;
    IdealDesign design;
    BuildFigures figures;
};

std::vector<Built> builds() {
    std::vector<Built> result;
    const IdealDesign designs[] = {reference_design(10e3, 100e3, 2.0, 24),
                                   reference_design(10e3, 5e3, 1.0, 12),
                                   reference_design(600.0, 6e3, 0.05, 6)};
    for (const IdealDesign& design : designs) {
        for (bool pairs : {false, true}) {
            const std::string name = std::to_string(design.source) + "/" +
                                     std::to_string(design.load) + (pairs ? " pairs" : "");
            result.push_back({name + " ladder", design, ladder_build(design, Series::e24, pairs)});
            result.push_back({name + " string", design, string_build(design, Series::e24, pairs)});
        }
    }
    return result;
}

double parallel(double a, double b) {
    return a * b / (a + b);
}

// Every figure worked out again from the chosen resistors alone.
TEST(BuildFigures, ComputedFromTheChosenValues) {
    for (const Built& built : builds()) {
        SCOPED_TRACE(built.name);
        const IdealDesign& design = built.design;
        const BuildFigures& figures = built.figures;
        ASSERT_EQ(figures.positions.size(), design.positions.size());
        double string_sum = 0.0;
        double previous_loss = 0.0;
        double worst_loss = 0.0;
        double worst_step = 0.0;
        double worst_input = 0.0;
        for (std::size_t i = 0; i < figures.positions.size(); ++i) {
            const PositionFigures& p = figures.positions[i];
            EXPECT_EQ(p.position, static_cast<int>(i + 1));
            double r1 = 0.0;
            if (figures.kind == BuildKind::string) {
                string_sum += p.string_resistor ? p.string_resistor->value : 0.0;
                r1 = string_sum;
            } else if (p.r1) {
                r1 = p.r1->value;
            }
            EXPECT_EQ(p.real_r1, r1);
            const std::optional<double> r2 =
                p.r2 ? std::optional<double>(p.r2->value) : std::nullopt;
            const double shunt = r2 ? parallel(*r2, design.load) : design.load;
            const double loss = attenuator::testing::textbook_db(r1, r2, design.load);
            const double target = static_cast<double>(i) * design.step_db;
            EXPECT_NEAR(p.attenuation_db, loss, 1e-12);
            EXPECT_NEAR(p.attenuation_error_db, loss - target, 1e-12);
            if (i == 0) {
                EXPECT_FALSE(p.step_db.has_value());
                EXPECT_FALSE(p.step_error_db.has_value());
            } else {
                ASSERT_TRUE(p.step_db.has_value());
                EXPECT_NEAR(*p.step_db, loss - previous_loss, 1e-12);
                EXPECT_NEAR(*p.step_error_db, loss - previous_loss - design.step_db, 1e-12);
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
        EXPECT_EQ(
            figures.worst_attenuation_db.error,
            figures.positions[static_cast<std::size_t>(figures.worst_attenuation_db.position - 1)]
                .attenuation_error_db);
        EXPECT_EQ(figures.worst_input_percent.error, worst_input);
        ASSERT_TRUE(figures.worst_step_db.has_value());
        EXPECT_NEAR(figures.worst_step_db->error, worst_step, 1e-12);
    }
}

// Ideal values outside 1 ohm ... 10 megohm are flagged, and the chosen value is then the
// series end, not a made-up value.
TEST(BuildFigures, OutOfRangeIdealsAreFlagged) {
    // 0.01 dB steps from 600 ohm: the ideal R1 of position 2 is 0.69 ohm. A load barely
    // above the source asks for a 12 megohm shunt at position 1.
    const IdealDesign design = reference_design(600.0, 600.03, 0.01, 3);
    for (bool pairs : {false, true}) {
        const BuildFigures ladder = ladder_build(design, Series::e24, pairs);
        const BuildFigures string = string_build(design, Series::e24, pairs);
        for (const BuildFigures* built : {&ladder, &string}) {
            for (std::size_t i = 0; i < design.positions.size(); ++i) {
                const IdealPosition& ideal = design.positions[i];
                const PositionFigures& p = built->positions[i];
                const double step = i == 0 ? 0.0 : ideal.r1 - design.positions[i - 1].r1;
                EXPECT_EQ(p.r1_out_of_range,
                          built->kind == BuildKind::ladder && i > 0 && !in_range(ideal.r1));
                EXPECT_EQ(p.string_resistor_out_of_range,
                          built->kind == BuildKind::string && i > 0 && !in_range(step));
                EXPECT_EQ(p.r2_out_of_range, ideal.r2 && !in_range(*ideal.r2));
            }
            EXPECT_TRUE(built->positions[0].r2_out_of_range);
        }
        EXPECT_TRUE(ladder.positions[1].r1_out_of_range);
        EXPECT_TRUE(string.positions[1].string_resistor_out_of_range);
        if (!pairs) {
            EXPECT_EQ(ladder.positions[0].r2->value, HIGHEST_VALUE);
            EXPECT_EQ(string.positions[1].string_resistor->value, LOWEST_VALUE);
        }
    }
}

TEST(BuildFigures, WorstKeepsTheSignAndTheFirstPosition) {
    const IdealDesign design = reference_design(10e3, 100e3, 1.0, 3);
    const std::vector<PositionChoice> choices = {
        {std::nullopt, std::nullopt, single(11000.0)},
        {single(1000.0), std::nullopt, single(10000.0)},  // too little loss
        {single(3000.0), std::nullopt, single(6800.0)},   // too much
    };
    const BuildFigures figures = figures_of(design, BuildKind::ladder, Series::e24, false, choices);
    const double errors[] = {figures.positions[1].attenuation_error_db,
                             figures.positions[2].attenuation_error_db};
    const int worst = std::fabs(errors[0]) > std::fabs(errors[1]) ? 2 : 3;
    EXPECT_EQ(figures.worst_attenuation_db.position, worst);
    EXPECT_EQ(figures.worst_attenuation_db.error, errors[worst - 2]);
    EXPECT_LT(errors[0], 0.0);
    EXPECT_GT(errors[1], 0.0);
    EXPECT_EQ(figures.positions[0].output_resistance, 0.0);
    EXPECT_EQ(figures.positions[0].attenuation_error_db, 0.0);
}

}  // namespace
}  // namespace attenuator::standard
