#include "tolerance/worst_case.h"

#include <cstddef>

#include "model/divider.h"

namespace attenuator::tolerance {

namespace {

// The resistor with every part scaled by `factor` (1 - t, 1 or 1 + t).
double at(const model::Resistor& resistor, double factor) {
    return model::joined(resistor.join, resistor.first * factor, resistor.second * factor);
}

// The position with its series parts scaled by series_factor and its shunts by
// shunt_factor; each R1 summed in the listed order, as the Monte Carlo analysis sums it.
model::ChainState chain(const model::Build& build, const model::Position& position,
                        double series_factor, double shunt_factor) {
    model::ChainState state = model::at_load(build.load);
    for (auto section = position.sections.rbegin(); section != position.sections.rend();
         ++section) {
        double r1 = 0.0;
        for (const std::size_t index : section->series) {
            r1 += at(build.parts[index].resistor, series_factor);
        }
        const double shunt_conductance =
            section->shunt ? 1.0 / at(build.parts[*section->shunt].resistor, shunt_factor) : 0.0;
        state = model::through_divider(state, r1, shunt_conductance);
    }
    return state;
}

// The input of a grounded position with every part scaled by `factor`. The short takes out
// the wires behind the last series part and that divider's shunt, so the input starts at its
// R1 and the short's 0 is never divided by; in front of it the conductance form, in which
// the input rises with every part after rounding too.
double grounded_input(const model::Build& build, const model::Position& position, double factor) {
    double input = 0.0;
    bool shorted = true;  // nothing but the short and wires into it behind this divider
    for (auto section = position.sections.rbegin(); section != position.sections.rend();
         ++section) {
        double r1 = 0.0;
        for (const std::size_t index : section->series) {
            r1 += at(build.parts[index].resistor, factor);
        }
        if (shorted) {
            input = r1;
            shorted = section->series.empty();
            continue;
        }
        const double shunt_conductance =
            section->shunt ? 1.0 / at(build.parts[*section->shunt].resistor, factor) : 0.0;
        input = model::input_in_front(input, r1, shunt_conductance);
    }
    return input;
}

}  // namespace

std::vector<WorstCase> worst_case(const model::Build& build, double tolerance_percent) {
    model::check_build(build);
    check_tolerance(tolerance_percent);
    const double t = tolerance_percent / 100.0;
    const double low = 1.0 - t;
    const double high = 1.0 + t;
    std::vector<WorstCase> result;
    for (const model::Position& position : build.positions) {
        if (position.grounded) {
            WorstCase corners;
            corners.nominal_input_ohms = grounded_input(build, position, 1.0);
            corners.input_ohms = {grounded_input(build, position, low),
                                  grounded_input(build, position, high)};
            result.push_back(corners);
            continue;
        }
        const model::ChainState nominal = chain(build, position, 1.0, 1.0);
        WorstCase corners;
        corners.nominal_attenuation_db = model::loss_db(nominal.loss_ratio);
        corners.nominal_input_ohms = nominal.input;
        corners.attenuation_db = {model::loss_db(chain(build, position, low, high).loss_ratio),
                                  model::loss_db(chain(build, position, high, low).loss_ratio)};
        corners.input_ohms = {chain(build, position, low, low).input,
                              chain(build, position, high, high).input};
        result.push_back(corners);
    }
    return result;
}

}  // namespace attenuator::tolerance
