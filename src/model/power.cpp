#include "model/power.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>

#include "model/divider.h"

namespace attenuator::model {
namespace {

// The power in each piece of resistor with voltage across it and current through it.
PiecePowers piece_powers(const Resistor& resistor, double voltage, double current) {
    switch (resistor.join) {
        case Join::series:
            return {current * current * resistor.first, current * current * resistor.second};
        case Join::parallel:
            return {voltage * voltage / resistor.first, voltage * voltage / resistor.second};
        case Join::single:
            break;
    }
    return {voltage * current, 0.0};
}

}  // namespace

std::vector<PiecePowers> position_power(const Build& build, const Position& position,
                                        double level_v) {
    const std::size_t count = position.sections.size();
    // What each section's output sees: its shunt with the input of the sections behind it
    // (the load behind the last, or the short of a grounded position, which takes the
    // shunt out). From the load towards the source, as response() takes them.
    std::vector<double> series(count);
    std::vector<double> loaded(count);
    std::vector<double> input(count + 1);
    input[count] = position.grounded ? 0.0 : build.load;
    for (std::size_t k = count; k-- > 0;) {
        const Section& section = position.sections[k];
        series[k] = series_resistance(build, section);
        loaded[k] = loaded_shunt(shunt_resistance(build, section), input[k + 1]);
        input[k] = series[k] + loaded[k];
    }
    if (!(input[0] > 0.0)) {
        throw std::invalid_argument("the position shorts the input");
    }
    // From the source on: the current into each section, and the voltage at its output
    // as that current through what the output sees, so that a deep position's small
    // output comes without a difference of nearly equal voltages.
    std::vector<PiecePowers> powers(build.parts.size(), PiecePowers{0.0, 0.0});
    double current = level_v / input[0];
    for (std::size_t k = 0; k < count; ++k) {
        const Section& section = position.sections[k];
        for (const std::size_t index : section.series) {
            const Resistor& resistor = build.parts[index].resistor;
            powers[index] = piece_powers(resistor, current * resistor.value, current);
        }
        const double output = current * loaded[k];
        if (section.shunt) {
            const Resistor& resistor = build.parts[*section.shunt].resistor;
            powers[*section.shunt] = piece_powers(resistor, output, output / resistor.value);
        }
        // A short behind takes the whole current on.
        if (input[k + 1] > 0.0) {
            current = output / input[k + 1];
        }
    }
    return powers;
}

std::vector<PiecePowers> largest_power(const Build& build, double level_v) {
    std::vector<PiecePowers> largest(build.parts.size(), PiecePowers{0.0, 0.0});
    for (const Position& position : build.positions) {
        const std::vector<PiecePowers> powers = position_power(build, position, level_v);
        for (std::size_t i = 0; i < powers.size(); ++i) {
            for (std::size_t slot = 0; slot < 2; ++slot) {
                largest[i][slot] = std::max(largest[i][slot], powers[i][slot]);
            }
        }
    }
    return largest;
}

}  // namespace attenuator::model
