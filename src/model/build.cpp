/*
 * Finds the parts of a build by role, works out what a switch position does electrically, and
 * refuses malformed builds. A position's figures come from reducing each section to one series and
 * one optional shunt value, then walking the chain with the divider formulas. The lookups and the
 * walk use part indices unchecked and take at least one section for granted; check_build
 * establishes both, so it belongs before them.
 */
#include "model/build.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "model/divider.h"

namespace attenuator::model {

namespace {

// The finiteness test turns away NaN and the infinities, the comparison zero and negative values.
bool positive_finite(double ohms) {
    return std::isfinite(ohms) && ohms > 0.0;
}

void check_index(const Build& build, std::size_t position, std::size_t index) {
    if (index >= build.parts.size()) {
        // Positions are printed counting from 1 and resistors from 0, as they are indexed. An
        // index equal to the number of parts is already refused.
        throw std::invalid_argument("position " + std::to_string(position + 1) +
                                    " names resistor " + std::to_string(index) + ", beyond the " +
                                    std::to_string(build.parts.size()) + " resistors");
    }
}

}  // namespace

std::size_t add_part(Build& build, const Part& part) {
    build.parts.push_back(part);
    return build.parts.size() - 1;
}

std::optional<std::size_t> part_at(const Build& build, Role role) {
    for (std::size_t i = 0; i < build.parts.size(); ++i) {
        if (build.parts[i].role == role) {
            // The first match wins, so a second part with the same role would never be found.
            return i;
        }
    }
    return std::nullopt;
}

const Part* find_part(const Build& build, Role role) {
    const std::optional<std::size_t> index = part_at(build, role);
    // The pointer leads into the parts vector, so a later add_part may leave it dangling; the
    // index from part_at stays good.
    return index ? &build.parts[*index] : nullptr;
}

double series_resistance(const Build& build, const Section& section) {
    double sum = 0.0;
    for (const std::size_t index : section.series) {
        sum += build.parts[index].resistor.value;
    }
    return sum;
}

std::optional<double> shunt_resistance(const Build& build, const Section& section) {
    if (!section.shunt) {
        // No shunt is reported as none and not as 0, which would mean a short across the output.
        return std::nullopt;
    }
    return build.parts[*section.shunt].resistor.value;
}

// Two sections of 1k in series and 1k shunt with a 1k load show the walk. The last section sees
// 1k, loses 9.54 dB and presents 1500 ohms; the first sees those 1500, loses 8.52 dB and presents
// 1600. The total is 18.06 dB. Looking back, the first section gives 500 ohms, and the output is
// 1500 || 1k || 1k = 375 ohms.
Response response(const Build& build, const Position& position) {
    const std::size_t count = position.sections.size();
    std::vector<double> series(count);
    std::vector<std::optional<double>> shunts(count);
    for (std::size_t k = 0; k < count; ++k) {
        series[k] = series_resistance(build, position.sections[k]);
        shunts[k] = shunt_resistance(build, position.sections[k]);
    }
    // From the load towards the source, each divider loaded by the input of the one behind
    // it (the wiper load behind the last), the losses summed in that order: a chain grown at
    // its input then adds one divider's figures to the ones it had, rounding for rounding.
    Response figures;
    if (position.grounded) {
        // The short behind the last divider takes its shunt out; the rest see the input
        // of the dividers behind them as before.
        double behind = series[count - 1];
        // The test comes before the decrement, so the unsigned counter does not wrap, and a single
        // section skips the loop.
        for (std::size_t k = count - 1; k-- > 0;) {
            behind = input_resistance(series[k], shunts[k], behind);
        }
        figures.input = behind;
        return figures;
    }
    double behind = build.load;
    for (std::size_t k = count; k-- > 0;) {
        // The loss must be taken before behind is updated; afterwards the divider would be loaded
        // by its own input.
        figures.attenuation_db =
            figures.attenuation_db + attenuation_db(series[k], shunts[k], behind);
        behind = input_resistance(series[k], shunts[k], behind);
    }
    figures.input = behind;
    double looking_back = 0.0;  // from a divider's output towards the shorted source
    // The last section is left out because output_resistance adds its shunt together with the
    // wiper load.
    for (std::size_t k = 0; k + 1 < count; ++k) {
        looking_back =
            shunts[k] ? parallel(looking_back + series[k], *shunts[k]) : looking_back + series[k];
    }
    figures.output =
        output_resistance(looking_back + series[count - 1], shunts[count - 1], build.load);
    return figures;
}

void check_build(const Build& build) {
    if (!positive_finite(build.load)) {
        throw std::invalid_argument("the wiper load must be positive and finite");
    }
    for (std::size_t i = 0; i < build.parts.size(); ++i) {
        const Resistor& resistor = build.parts[i].resistor;
        // Only the parts in use are checked, so the unused second value of a single resistor may
        // be anything.
        for (std::size_t slot = 0; slot < resistor.part_count(); ++slot) {
            if (!positive_finite(resistor.part(slot))) {
                throw std::invalid_argument("resistor " + std::to_string(i) +
                                            " has a part that is not positive and finite");
            }
        }
    }
    if (build.positions.empty()) {
        throw std::invalid_argument("a build needs at least one position");
    }
    for (std::size_t n = 0; n < build.positions.size(); ++n) {
        const Position& position = build.positions[n];
        if (position.sections.empty()) {
            throw std::invalid_argument("position " + std::to_string(n + 1) + " has no divider");
        }
        // Indices are gathered over all sections, so a part shared between two of them is caught
        // too. Different positions may share parts, as taps on one chain do.
        std::vector<std::size_t> used;
        for (const Section& section : position.sections) {
            used.insert(used.end(), section.series.begin(), section.series.end());
            if (section.shunt) {
                used.push_back(*section.shunt);
            }
        }
        for (const std::size_t index : used) {
            check_index(build, n, index);
        }
        // Sorting brings equal indices together: 2, 1, 2 becomes 1, 2, 2, and the neighbours
        // match.
        std::sort(used.begin(), used.end());
        if (std::adjacent_find(used.begin(), used.end()) != used.end()) {
            throw std::invalid_argument("position " + std::to_string(n + 1) +
                                        " uses one resistor twice");
        }
    }
}

}  // namespace attenuator::model
