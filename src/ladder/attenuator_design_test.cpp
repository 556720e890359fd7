/*
 * Checks the resistors of a ladder attenuator and the extremes of its output resistance, first as
 * printed text, then as doubles compared exactly or within a tolerance. Values are in kilo-ohms. A
 * record gets its inputs and the starting extremes first, compute_step then fills r1 and r2 for
 * steps 2 and up, and compute_output_extremes comes last because it works from those steps. Step 1
 * is never computed: its r1 stays 0.
 */
#include "ladder/attenuator_design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/divider.h"
#include "report/number_format.h"

namespace attenuator {
namespace {

// A value as the report prints it, without the field padding.
std::string printed(double value) {
    char text[FIXED_TEXT_MAX];
    // The formatter returns the length, so the string is built from pointer and count and does not
    // rely on a terminating null.
    const std::string field(text, format_fixed_8_4(value, text));
    // A field of blanks alone would make substr throw std::out_of_range, which fails the test.
    return field.substr(field.find_first_not_of(' '));
}

AttenuatorDesign entered(double source_load, double wiper_load, double step_db,
                         std::int16_t step_count) {
    // The braces zero both resistor arrays; r1[1] must be 0 because step 2 subtracts it to get its
    // difference.
    AttenuatorDesign record{};
    record.source_load = source_load;
    record.wiper_load = wiper_load;
    record.step_db = step_db;
    record.step_count = step_count;
    // Starting points of the search: the maximum can only rise from 0 and the minimum fall from
    // 1000, so a record with no computed step keeps both.
    record.r_out_max = 0.0;
    record.r_out_min = 1000.0;
    return record;
}

AttenuatorDesign computed(double source_load, double wiper_load, double step_db,
                          std::int16_t step_count) {
    AttenuatorDesign record = entered(source_load, wiper_load, step_db, step_count);
    // With a step_count of 1 the loop does not run and the search finds nothing to compare.
    for (std::int16_t n = 2; n <= step_count; ++n) {
        compute_step(record, n);
    }
    compute_output_extremes(record);
    return record;
}

// r1 || r2 of step n as the extremes search sees it.
double unloaded_output(const AttenuatorDesign& record, std::int16_t n) {
    // Works on a copy cut off at step n: the search leaves r_out at the last step it visits, and
    // the caller's own extremes stay untouched.
    AttenuatorDesign upto = record;
    upto.step_count = n;
    upto.r_out_max = 0.0;
    upto.r_out_min = 1000.0;
    compute_output_extremes(upto);
    return upto.r_out;
}

TEST(Ladder, FiveStepExample) {
    AttenuatorDesign record = entered(10, 100, 3, 5);
    struct Row {
        const char *r1, *r2, *r1_difference, *r_out;
    };
    // Steps 2 to 5. For step 2, 10 x 10^(-3/20) = 7.0795 must remain as r2 || 100, so r1 = 10 -
    // 7.0795 = 2.9205 and r2 = 7.0795 x 100 / (100 - 7.0795) = 7.6188. The last column is r1 || r2
    // without the wiper load: 2.1112.
    const std::vector<Row> rows = {
        {"2.9205", "7.6188", "2.9205", "2.1112"},
        {"4.9881", "5.2763", "2.0676", "2.5641"},
        {"6.4519", "3.6787", "1.4637", "2.3428"},
        {"7.4881", "2.5766", "1.0362", "1.9170"},
    };
    for (std::int16_t n = 2; n <= 5; ++n) {
        compute_step(record, n);
        const Row& row = rows[static_cast<std::size_t>(n - 2)];
        EXPECT_EQ(printed(record.r1[n]), row.r1) << "step " << n;
        EXPECT_EQ(printed(record.r2[n]), row.r2) << "step " << n;
        EXPECT_EQ(printed(record.r1[n] - record.r1[n - 1]), row.r1_difference) << "step " << n;
        EXPECT_EQ(printed(unloaded_output(record, n)), row.r_out) << "step " << n;
    }
    EXPECT_EQ(record.r1[1], 0.0);
    compute_output_extremes(record);
    // r_out is still the unloaded value of step 5, while the two extremes below include the wiper
    // load: 1.9170 || 100 = 1.8809. The maximum comes from step 3, where r1 is nearly half the
    // source load: 4.9881 x 5.0119 / 10 = 2.5000.
    EXPECT_EQ(printed(record.r_out), "1.9170");
    EXPECT_EQ(printed(record.r_out_max), "2.5000");
    EXPECT_EQ(printed(record.r_out_min), "1.8809");
    EXPECT_EQ(printed(record.r_out_max - record.r_out_min), "0.6191");
}

TEST(Ladder, OneStepLeavesTheStartingValuesInParallelWithTheWiper) {
    const AttenuatorDesign record = computed(10, 100, 3, 1);
    EXPECT_EQ(record.r_out_max, 0.0);
    // Nothing replaced the starting 1000, so the result is 1000 || 100 = 100000 / 1100 = 90.9091;
    // the maximum is 0 || 100 = 0, which makes the difference negative.
    EXPECT_EQ(printed(record.r_out_min), "90.9091");
    EXPECT_EQ(printed(record.r_out_max - record.r_out_min), "-90.9091");
}

TEST(Ladder, SixtyFourSteps) {
    const AttenuatorDesign record = computed(10, 100, 1, MAX_STEPS);
    // 64 steps have 63 intervals. At 63 dB only 10 x 10^(-63/20) = 0.0071 is left below r1, the
    // smallest loaded output; the maximum lies near 6 dB, at step 7.
    EXPECT_EQ(printed(63 * record.step_db), "63.0000");
    EXPECT_EQ(printed(record.r1[64]), "9.9929");
    EXPECT_EQ(printed(record.r2[64]), "0.0071");
    EXPECT_EQ(printed(record.r1[64] - record.r1[63]), "0.0009");
    EXPECT_EQ(printed(record.r_out_max), "2.5000");
    EXPECT_EQ(printed(record.r_out_min), "0.0071");
    EXPECT_EQ(printed(record.r_out_max - record.r_out_min), "2.4929");
}

TEST(Ladder, WiperLoadBelowTheStepGivesNegativeResults) {
    const AttenuatorDesign record = computed(10, 1, 3, 2);
    // 7.0795 cannot be reached with a wiper load of 1 in parallel, so the formula turns negative:
    // 7.0795 x 1 / (1 - 7.0795) = -1.1645.
    EXPECT_EQ(printed(record.r2[2]), "-1.1645");
    EXPECT_EQ(printed(record.r_out), "-1.9367");
    // The only r_out, -1.9367, is not above the starting 0, so the maximum stays there. It does
    // become the minimum, and the wiper load flips its sign: -1.9367 x 1 / (-1.9367 + 1) = 2.0676.
    EXPECT_EQ(printed(record.r_out_max), "0.0000");
    EXPECT_EQ(printed(record.r_out_min), "2.0676");
    EXPECT_EQ(printed(record.r_out_max - record.r_out_min), "-2.0676");
}

TEST(Ladder, TenDecibelStepsOnAOneKiloOhmWiper) {
    AttenuatorDesign record = entered(10, 1, 10, 2);
    compute_step(record, 2);
    EXPECT_EQ(printed(record.r1[2]), "6.8377");
    EXPECT_EQ(printed(record.r2[2]), "-1.4625");
}

TEST(Ladder, StepsDoNotDependOnEachOther) {
    AttenuatorDesign in_order = entered(4.7, 22, 2.5, 10);
    AttenuatorDesign reversed = in_order;
    for (std::int16_t n = 2; n <= 10; ++n) {
        compute_step(in_order, n);
        // 12 - n runs from 10 down to 2, so here each step is computed before the one below it. A
        // compute_step that read its neighbour's result would break the exact equality checked
        // next.
        compute_step(reversed, static_cast<std::int16_t>(12 - n));
    }
    for (int n = 2; n <= 10; ++n) {
        EXPECT_EQ(in_order.r1[n], reversed.r1[n]);
        EXPECT_EQ(in_order.r2[n], reversed.r2[n]);
        // The source sees the same load on every step: r1 + (r2 || wiper) = source load.
        const double loaded = (in_order.r2[n] * 22) / (in_order.r2[n] + 22);
        EXPECT_NEAR(in_order.r1[n] + loaded, 4.7, 1e-12);
    }
}

TEST(Ladder, RecordFromOhmsIsTheEnteredRecordInKiloOhms) {
    const AttenuatorDesign record = ladder_record(4700.0, 22000.0, 2.5, 10);
    const AttenuatorDesign expected = entered(4.7, 22, 2.5, 10);
    // Exact comparison: the conversion from ohms has to give the same double as the literal 4.7.
    EXPECT_EQ(record.source_load, expected.source_load);
    EXPECT_EQ(record.wiper_load, expected.wiper_load);
    EXPECT_EQ(record.step_db, expected.step_db);
    EXPECT_EQ(record.step_count, expected.step_count);
    EXPECT_EQ(record.r_out_max, expected.r_out_max);
    EXPECT_EQ(record.r_out_min, expected.r_out_min);
    // Goes past step_count to MAX_STEPS, so leftovers in unused steps would show too.
    for (int n = 1; n <= MAX_STEPS; ++n) {
        EXPECT_EQ(record.r1[n], 0.0);
        EXPECT_EQ(record.r2[n], 0.0);
    }
}

// Sources from the command line reach 10 MOhm, above the bound the search for the smallest
// output resistance starts from in the dialogue; the smallest is then still found.
TEST(Ladder, SmallestOutputResistanceOfASourceAboveTheBound) {
    for (const double source_ohm : {999.0e3, 1.0e6, 4.7e6, 10.0e6}) {
        AttenuatorDesign record = ladder_record(source_ohm, 10.0e6, 3.0, 4);
        for (std::int16_t n = 2; n <= record.step_count; ++n) {
            compute_step(record, n);
        }
        compute_output_extremes(record);
        // Seeded from step 2, not from a fixed bound. With source and wiper at 10 MOhm, r1 || r2
        // is about 2607, 3333 and 2969 kOhm for steps 2 to 4, all above 1000.
        double smallest = parallel(record.r1[2], record.r2[2]);
        for (std::int16_t n = 3; n <= record.step_count; ++n) {
            smallest = std::min(smallest, parallel(record.r1[n], record.r2[n]));
        }
        // The wiper load is applied once, to the smallest unloaded value; for positive resistances
        // that keeps the order, so it is also the smallest loaded one.
        EXPECT_EQ(record.r_out_min, parallel(smallest, record.wiper_load)) << source_ohm;
    }
}

// The string resistor is the difference of two R1 values where that difference is exact
// enough, and stays positive where the rounded R1 values no longer differ.
TEST(Ladder, StringResistorIsTheDifferenceOfTheR1Values) {
    struct Case {
        double source_ohm, step_db;
        std::int16_t steps;
    };
    for (const Case c : {Case{10.0e3, 3.0, 5}, Case{600.0, 0.5, 64}, Case{10.0e6, 19.99, 8}}) {
        AttenuatorDesign record = ladder_record(c.source_ohm, 10.0e6, c.step_db, c.steps);
        for (std::int16_t n = 2; n <= c.steps; ++n) {
            compute_step(record, n);
            // The tolerance scales with the source load because subtracting two R1 values close to
            // it leaves a rounding error of that scale, however small the difference.
            EXPECT_NEAR(string_resistor(record, n), r1_difference(record, n),
                        1e-12 * record.source_load)
                << c.source_ohm << " ohm, " << c.step_db << " dB, step " << n;
        }
    }
    // 6 dB x 63 steps is 378 dB: R1 rounds to the source load from step 55 on; and a step of
    // 1e-16 dB leaves 10^(-D/20) at 1.
    AttenuatorDesign deep = ladder_record(10.0e3, 100.0e3, 6.0, 64);
    for (std::int16_t n = 2; n <= 64; ++n) {
        // What is left below r1 at step n - 1, times the share one more 6 dB step removes; the
        // constant is 10^(-6/20). Step 2 gives 10 x 0.4988 = 4.988, step 64 about 1.25e-18, hence
        // a relative tolerance.
        const double expected =
            10.0 * std::pow(10.0, -(n - 2) * 6.0 / 20.0) * (1.0 - 0.5011872336272722);
        EXPECT_NEAR(string_resistor(deep, n), expected, 1e-14 * expected) << "step " << n;
    }
    const AttenuatorDesign tiny = ladder_record(10.0e3, 100.0e3, 1e-16, 2);
    // For so small a step 1 - 10^(-D/20) is D x ln(10) / 20 to first order, about 1.15e-16 here
    // after the factor 10; subtracting rounded values would give 0.
    EXPECT_NEAR(string_resistor(tiny, 2), 10.0 * 1e-16 * std::log(10.0) / 20.0, 1e-30);
}

TEST(Ladder, AWireBeforeTheShuntAddsNothing) {
    // Position 1 is figured with R1 = 0: adding 0.0 to the positive R2 || wiper is exact.
    for (const double shunt : {0.1, 11.111111111111111, 47.0, 999.9}) {
        for (const double wiper : {0.001, 1.0, 22.0, 999.999}) {
            EXPECT_EQ(model::input_resistance(0.0, shunt, wiper), parallel(shunt, wiper));
            EXPECT_EQ(loaded_output_resistance(0.0, shunt, wiper),
                      parallel(parallel(0.0, shunt), wiper));
        }
    }
}

// The other tests here use records of their own, so design is still as it was initialised; its
// r_out_min is 0, not the 1000 a search starts from.
TEST(Ladder, TheProgramRecordStartsAtZero) {
    EXPECT_EQ(design.source_load, 0.0);
    EXPECT_EQ(design.step_count, 0);
    EXPECT_EQ(design.r1[1], 0.0);
    EXPECT_EQ(design.r_out_min, 0.0);
}

}  // namespace
}  // namespace attenuator
