#include "model/build.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace attenuator::model {

namespace {

bool positive_finite(double ohms) {
    return std::isfinite(ohms) && ohms > 0.0;
}

void check_index(const Build& build, std::size_t position, std::size_t index) {
    if (index >= build.parts.size()) {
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
            return i;
        }
    }
    return std::nullopt;
}

double series_resistance(const Build& build, const Position& position) {
    double sum = 0.0;
    for (const std::size_t index : position.series) {
        sum += build.parts[index].resistor.value;
    }
    return sum;
}

std::optional<double> shunt_resistance(const Build& build, const Position& position) {
    if (!position.shunt) {
        return std::nullopt;
    }
    return build.parts[*position.shunt].resistor.value;
}

void check_build(const Build& build) {
    if (!positive_finite(build.load)) {
        throw std::invalid_argument("the wiper load must be positive and finite");
    }
    for (std::size_t i = 0; i < build.parts.size(); ++i) {
        const Resistor& resistor = build.parts[i].resistor;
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
        std::vector<std::size_t> used = position.series;
        for (const std::size_t index : used) {
            check_index(build, n, index);
        }
        if (position.shunt) {
            check_index(build, n, *position.shunt);
            used.push_back(*position.shunt);
        }
        std::sort(used.begin(), used.end());
        if (std::adjacent_find(used.begin(), used.end()) != used.end()) {
            throw std::invalid_argument("position " + std::to_string(n + 1) +
                                        " uses one resistor twice");
        }
    }
}

}  // namespace attenuator::model
