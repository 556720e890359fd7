/*
 * Computes the R1 and R2 of each attenuator step and the figures derived from them, all on an
 * AttenuatorDesign record. A record is first filled by entered_record, ladder_record or
 * law_record, then compute_step runs for the steps from first_loss_step on, and
 * compute_output_extremes comes last because it reads their results. step_attenuation and
 * step_rise hide whether the losses come from equal steps or from a law, so the formulas serve
 * both.
 */
#include "ladder/attenuator_design.h"

#include <cmath>
#include <cstddef>

#include "model/divider.h"

namespace attenuator {

AttenuatorDesign design{};

void reset_output_extremes(AttenuatorDesign& record) {
    record.r_out_max = 0.0;
    record.r_out_min = RESISTANCE_BOUND;
}

AttenuatorDesign entered_record(double source_load, double wiper_load, double step_db,
                                std::int16_t step_count) {
    AttenuatorDesign record{};
    record.source_load = source_load;
    record.wiper_load = wiper_load;
    record.step_db = step_db;
    record.step_count = step_count;
    reset_output_extremes(record);
    return record;
}

AttenuatorDesign ladder_record(double source_ohm, double load_ohm, double step_db,
                               std::int16_t step_count) {
    AttenuatorDesign record =
        entered_record(source_ohm / OHMS_PER_KOHM, load_ohm / OHMS_PER_KOHM, step_db, step_count);
    // A source of 2,000,000 ohms is 2000 kOhm, so the search starts from 2000 instead of 1000.
    if (record.source_load > record.r_out_min) {
        record.r_out_min = record.source_load;
    }
    return record;
}

AttenuatorDesign law_record(double source_ohm, double load_ohm, std::span<const double> law_db) {
    AttenuatorDesign record =
        ladder_record(source_ohm, load_ohm, 0.0, static_cast<std::int16_t>(law_db.size()));
    record.has_law = true;
    for (std::size_t i = 0; i < law_db.size(); ++i) {
        // Shifted by one, since steps count from 1; law_db[0] stays 0 as the loss at the input,
        // which step_rise subtracts for step 1.
        record.law_db[i + 1] = law_db[i];
    }
    return record;
}

// Needs step_count set, as the mute slot follows from it. R1 and R2 are written here because no
// finite loss gives R2 = 0 in compute_step.
void add_mute_step(AttenuatorDesign& record) {
    record.has_mute = true;
    const std::int16_t n = mute_step(record);
    record.r1[n] = record.source_load;
    record.r2[n] = 0.0;
}

std::int16_t mute_step(const AttenuatorDesign& record) {
    return static_cast<std::int16_t>(record.step_count + 1);
}

std::int16_t first_loss_step(const AttenuatorDesign& record) {
    // A law of 2, 5 dB starts at step 1; a law of 0, 3 dB starts at step 2, like equal steps.
    return record.has_law && record.law_db[1] > 0.0 ? 1 : 2;
}

double step_divider_value(const AttenuatorDesign& record, std::int16_t n) {
    const double x = -(step_attenuation(record, n) / 20.0);
    const double q = std::pow(10.0, x);
    return record.source_load * q;
}

double string_resistor(const AttenuatorDesign& record, std::int16_t n) {
    const double nepers_per_db = std::log(10.0) / 20.0;
    // The loss up to the contact before (the input's 0 before step 1), and the rise from it.
    const double before = std::pow(10.0, -(step_attenuation(record, n - 1) / 20.0));
    if (record.has_mute && n == mute_step(record)) {
        // The mute step has no loss in law_db, so step_rise would mean nothing for it under a law.
        return record.source_load * before;
    }
    // -expm1(-x) is 1 - e^-x without cancellation for small x. With 10 kOhm and 3 dB, step 2 gives
    // 10 x 1 x 0.2921 = 2.921 kOhm.
    return record.source_load * before * -std::expm1(-step_rise(record, n) * nepers_per_db);
}

void compute_step(AttenuatorDesign& record, std::int16_t n) {
    const double f = step_divider_value(record, n);
    record.r1[n] = record.source_load - f;
    // Chosen so that R2 in parallel with the wiper load is f, which makes R1 plus that pair the
    // source load. With loads of 10 and 100 kOhm and 3 dB, step 2 has f = 7.079, R1 = 2.921 and R2
    // = 7.619.
    record.r2[n] = (f * record.wiper_load) / (record.wiper_load - f);
}

void compute_output_extremes(AttenuatorDesign& record) {
    for (int n = first_loss_step(record); n <= record.step_count; ++n) {
        record.r_out = parallel(record.r1[n], record.r2[n]);
        if (record.r_out_max < record.r_out) {
            record.r_out_max = record.r_out;
        }
        if (record.r_out_min > record.r_out) {
            record.r_out_min = record.r_out;
        }
    }
    // Done once after the search, which compares unloaded values; a second call would put the
    // wiper load in parallel twice. With a single step and no law the loop does not run, and the
    // starting values themselves are combined with the load.
    record.r_out_max = parallel(record.r_out_max, record.wiper_load);
    record.r_out_min = parallel(record.r_out_min, record.wiper_load);
}

}  // namespace attenuator

namespace attenuator {

double step_attenuation(const AttenuatorDesign& record, std::int16_t n) {
    return record.has_law ? record.law_db[n] : static_cast<double>(n - 1) * record.step_db;
}

double step_rise(const AttenuatorDesign& record, std::int16_t n) {
    return record.has_law ? record.law_db[n] - record.law_db[n - 1] : record.step_db;
}

double r1_difference(const AttenuatorDesign& record, std::int16_t n) {
    return record.r1[n] - record.r1[n - 1];
}

double output_resistance_delta(const AttenuatorDesign& record) {
    return record.r_out_max - record.r_out_min;
}

double input_resistance(const AttenuatorDesign& record, std::int16_t n) {
    return model::input_resistance(record.r1[n], record.r2[n], record.wiper_load);
}

double loaded_output_resistance(double r1, double r2, double wiper_load) {
    return parallel(parallel(r1, r2), wiper_load);
}

double loaded_output_resistance(const AttenuatorDesign& record, std::int16_t n) {
    return loaded_output_resistance(record.r1[n], record.r2[n], record.wiper_load);
}

bool has_constant_load_shunt(const AttenuatorDesign& record) {
    return record.wiper_load > record.source_load;
}

double constant_load_shunt(const AttenuatorDesign& record) {
    // Call only when has_constant_load_shunt holds: equal loads make the divisor zero, and a
    // smaller wiper load makes the result negative. Loads of 10 and 100 kOhm give 1000 / 90 =
    // 11.11 kOhm.
    return (record.source_load * record.wiper_load) / (record.wiper_load - record.source_load);
}

}  // namespace attenuator
