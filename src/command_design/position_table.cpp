/*
 * Turns design values into a ladder record in kOhm and a list of positions in ohms. Both public
 * functions first make a record and hand it to one routine, which computes the losing positions in
 * rising order, because a position takes its R1 difference from the one before. Positions without
 * loss are written directly, and the mute and the output extremes come last, once the record holds
 * the R1 values.
 */
#include "command_design/position_table.h"

#include "model/divider.h"

namespace attenuator::command_design {

namespace {

// Computes a record whose parameters are set and extremes reset, and tabulates every
// position, the loads in ohms being source_ohm and load_ohm; with_mute, a mute position
// behind the last.
LadderDesign tabulated(const AttenuatorDesign& parameters, double source_ohm, double load_ohm,
                       bool with_mute) {
    LadderDesign ladder;
    ladder.record = parameters;
    AttenuatorDesign& record = ladder.record;
    model::IdealDesign& ideal = ladder.ideal;
    ideal.source = source_ohm;
    ideal.load = load_ohm;
    ideal.step_db = record.step_db;

    // The positions before the first that loses anything have the wiper at the input.
    const std::int16_t first_loss = first_loss_step(record);
    // With steps of 3 dB, position 1 is at 0 dB and this runs once. A law starting at 3 dB skips
    // it. The count bounds the loop where no position loses anything.
    for (std::int16_t n = 1; n < first_loss && n <= record.step_count; ++n) {
        model::IdealPosition wire;
        wire.number = n;
        wire.attenuation_db = step_attenuation(record, n);
        // Without a constant-load shunt, r2 stays empty and the source sees the bare wiper load.
        if (has_constant_load_shunt(record)) {
            const double shunt = constant_load_shunt(record);
            wire.r2 = shunt * OHMS_PER_KOHM;
            // R1 is the wire, 0.
            wire.input = model::input_resistance(0.0, shunt, record.wiper_load) * OHMS_PER_KOHM;
            wire.output = loaded_output_resistance(0.0, shunt, record.wiper_load) * OHMS_PER_KOHM;
        } else {
            wire.input = record.wiper_load * OHMS_PER_KOHM;
            wire.output = parallel(0.0, record.wiper_load) * OHMS_PER_KOHM;
        }
        ideal.positions.push_back(wire);
    }

    // Position n needs only its own loss and the R1 of the one before.
    for (std::int16_t n = first_loss; n <= record.step_count; ++n) {
        compute_step(record, n);
        model::IdealPosition position;
        position.number = n;
        position.attenuation_db = step_attenuation(record, n);
        // A law can lose from position 1 on, which has no predecessor, so its step_db stays empty.
        if (n > 1) {
            position.step_db = step_rise(record, n);
        }
        position.r1 = record.r1[n] * OHMS_PER_KOHM;
        position.r2 = record.r2[n] * OHMS_PER_KOHM;
        position.d_r1 = r1_difference(record, n) * OHMS_PER_KOHM;
        position.string_resistor = string_resistor(record, n) * OHMS_PER_KOHM;
        position.input = input_resistance(record, n) * OHMS_PER_KOHM;
        position.output = loaded_output_resistance(record, n) * OHMS_PER_KOHM;
        ideal.positions.push_back(position);
    }
    // The mute takes the rest of the string: for 10 kOhm and 5 steps of 3 dB the last loss is 12
    // dB, leaving 10000 x 10^(-0.6) = 2511.9 ohm. r1 and input are source_ohm itself, so no kOhm
    // rounding enters. r2 and step_db stay empty and output keeps its default.
    if (with_mute) {
        add_mute_step(record);
        const std::int16_t n = mute_step(record);
        model::IdealPosition mute;
        mute.number = n;
        mute.mute = true;
        mute.r1 = source_ohm;
        mute.d_r1 = r1_difference(record, n) * OHMS_PER_KOHM;
        mute.string_resistor = string_resistor(record, n) * OHMS_PER_KOHM;
        mute.input = source_ohm;
        ideal.positions.push_back(mute);
    }
    compute_output_extremes(record);
    if (first_loss <= record.step_count) {
        ladder.extremes =
            OutputExtremes{record.r_out_max * OHMS_PER_KOHM, record.r_out_min * OHMS_PER_KOHM,
                           output_resistance_delta(record) * OHMS_PER_KOHM};
    }
    return ladder;
}

}  // namespace

LadderDesign compute_ladder_design(const DesignParameters& parameters,
                                   std::span<const double> law_db) {
    // A law replaces the step and the count, but the mute is still taken from parameters.
    const AttenuatorDesign record =
        law_db.empty() ? ladder_record(parameters.source_ohm, parameters.load_ohm,
                                       parameters.db_per_step, parameters.steps)
                       : law_record(parameters.source_ohm, parameters.load_ohm, law_db);
    return tabulated(record, parameters.source_ohm, parameters.load_ohm, parameters.mute);
}

LadderDesign entered_ladder_design(const AttenuatorDesign& entered) {
    const AttenuatorDesign record = entered_record(entered.source_load, entered.wiper_load,
                                                   entered.step_db, entered.step_count);
    return tabulated(record, entered.source_load * OHMS_PER_KOHM,
                     entered.wiper_load * OHMS_PER_KOHM, false);
}

}  // namespace attenuator::command_design
