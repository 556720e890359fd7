#include "command_design/position_table.h"

#include "model/divider.h"

namespace attenuator::command_design {

LadderDesign compute_ladder_design(const DesignParameters& parameters) {
    LadderDesign ladder;
    ladder.record = ladder_record(parameters.source_ohm, parameters.load_ohm,
                                  parameters.db_per_step, parameters.steps);
    AttenuatorDesign& record = ladder.record;
    model::IdealDesign& ideal = ladder.ideal;
    ideal.source = parameters.source_ohm;
    ideal.load = parameters.load_ohm;
    ideal.step_db = parameters.db_per_step;

    model::IdealPosition first;
    first.number = 1;
    first.attenuation_db = step_attenuation(record, 1);
    if (has_constant_load_shunt(record)) {
        const double shunt = constant_load_shunt(record);
        first.r2 = shunt * OHMS_PER_KOHM;
        // R1 is the wire, 0.
        first.input = model::input_resistance(0.0, shunt, record.wiper_load) * OHMS_PER_KOHM;
        first.output = loaded_output_resistance(0.0, shunt, record.wiper_load) * OHMS_PER_KOHM;
    } else {
        first.input = record.wiper_load * OHMS_PER_KOHM;
        first.output = parallel(0.0, record.wiper_load) * OHMS_PER_KOHM;
    }
    ideal.positions.push_back(first);

    // Position n needs only its own step and the R1 of the one before.
    for (std::int16_t n = 2; n <= record.step_count; ++n) {
        compute_step(record, n);
        model::IdealPosition position;
        position.number = n;
        position.attenuation_db = step_attenuation(record, n);
        position.r1 = record.r1[n] * OHMS_PER_KOHM;
        position.r2 = record.r2[n] * OHMS_PER_KOHM;
        position.d_r1 = r1_difference(record, n) * OHMS_PER_KOHM;
        position.string_resistor = string_resistor(record, n) * OHMS_PER_KOHM;
        position.input = input_resistance(record, n) * OHMS_PER_KOHM;
        position.output = loaded_output_resistance(record, n) * OHMS_PER_KOHM;
        ideal.positions.push_back(position);
    }
    compute_output_extremes(record);
    if (record.step_count > 1) {
        ladder.extremes =
            OutputExtremes{record.r_out_max * OHMS_PER_KOHM, record.r_out_min * OHMS_PER_KOHM,
                           output_resistance_delta(record) * OHMS_PER_KOHM};
    }
    return ladder;
}

}  // namespace attenuator::command_design
