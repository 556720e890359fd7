#include "tolerance/worst_case.h"

#include <cstddef>

#include "tolerance/divider.h"

namespace attenuator::tolerance {

namespace {

// The resistor with every part scaled by `factor` (1 - t, 1 or 1 + t).
double at(const Resistor& resistor, double factor) {
    return joined(resistor.join, resistor.parts[0] * factor, resistor.parts[1] * factor);
}

struct Divider {
    double loss_ratio;
    double input_ohms;
};

// The divider with R1's parts scaled by r1_factor and R2's by r2_factor; R1 is summed in the
// listed order, as the Monte Carlo analysis sums it.
Divider divider(const Build& build, const Position& position, double r1_factor, double r2_factor) {
    double r1 = 0.0;
    for (const std::size_t index : position.r1) {
        r1 += at(build.resistors[index], r1_factor);
    }
    const double load_conductance = 1.0 / build.wiper_load;
    const double conductance =
        position.r2
            ? shunt_conductance(at(build.resistors[*position.r2], r2_factor), load_conductance)
            : load_conductance;
    return {loss_ratio(r1, conductance), input_resistance(r1, conductance)};
}

}  // namespace

std::vector<WorstCase> worst_case(const Build& build, double tolerance_percent) {
    check_build(build);
    check_tolerance(tolerance_percent);
    const double t = tolerance_percent / 100.0;
    const double low = 1.0 - t;
    const double high = 1.0 + t;
    std::vector<WorstCase> result;
    for (const Position& position : build.positions) {
        const Divider nominal = divider(build, position, 1.0, 1.0);
        WorstCase corners;
        corners.nominal_attenuation_db = loss_db(nominal.loss_ratio);
        corners.nominal_input_ohms = nominal.input_ohms;
        corners.attenuation_db = {loss_db(divider(build, position, low, high).loss_ratio),
                                  loss_db(divider(build, position, high, low).loss_ratio)};
        corners.input_ohms = {divider(build, position, low, low).input_ohms,
                              divider(build, position, high, high).input_ohms};
        result.push_back(corners);
    }
    return result;
}

}  // namespace attenuator::tolerance
