#include "tolerance/worst_case.h"

#include <cstddef>

#include "model/divider.h"

namespace attenuator::tolerance {

namespace {

// The resistor with every part scaled by `factor` (1 - t, 1 or 1 + t).
double at(const model::Resistor& resistor, double factor) {
    return model::joined(resistor.join, resistor.first * factor, resistor.second * factor);
}

struct Divider {
    double loss_ratio;
    double input_ohms;
};

// The divider with R1's parts scaled by r1_factor and R2's by r2_factor; R1 is summed in the
// listed order, as the Monte Carlo analysis sums it.
Divider divider(const model::Build& build, const model::Position& position, double r1_factor,
                double r2_factor) {
    double r1 = 0.0;
    for (const std::size_t index : position.series) {
        r1 += at(build.parts[index].resistor, r1_factor);
    }
    const double load_conductance = 1.0 / build.load;
    const double conductance =
        position.shunt ? model::shunt_conductance(
                             at(build.parts[*position.shunt].resistor, r2_factor), load_conductance)
                       : load_conductance;
    return {model::loss_ratio(r1, conductance), model::input_through_conductance(r1, conductance)};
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
        const Divider nominal = divider(build, position, 1.0, 1.0);
        WorstCase corners;
        corners.nominal_attenuation_db = model::loss_db(nominal.loss_ratio);
        corners.nominal_input_ohms = nominal.input_ohms;
        corners.attenuation_db = {model::loss_db(divider(build, position, low, high).loss_ratio),
                                  model::loss_db(divider(build, position, high, low).loss_ratio)};
        corners.input_ohms = {divider(build, position, low, low).input_ohms,
                              divider(build, position, high, high).input_ohms};
        result.push_back(corners);
    }
    return result;
}

}  // namespace attenuator::tolerance
