/*
 * Refuses input the divider arithmetic cannot take, throwing std::invalid_argument at the first
 * rule broken. A build is checked from its load through its resistors to its positions, and is
 * only read.
 */
#include "tolerance/build.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace attenuator::tolerance {

namespace {

// Zero would divide by zero in the conductances and the parallel join; NaN and infinity fail
// isfinite.
bool positive_finite(double ohms) {
    return std::isfinite(ohms) && ohms > 0.0;
}

// The message counts positions from 1 but resistors from 0, as the indices do: index 3 of 3
// resistors is already beyond.
void check_index(const Build& build, std::size_t position, std::size_t index) {
    if (index >= build.resistors.size()) {
        throw std::invalid_argument("position " + std::to_string(position + 1) +
                                    " names resistor " + std::to_string(index) + ", beyond the " +
                                    std::to_string(build.resistors.size()) + " resistors");
    }
}

}  // namespace

void check_build(const Build& build) {
    if (!positive_finite(build.wiper_load)) {
        throw std::invalid_argument("the wiper load must be positive and finite");
    }
    for (std::size_t i = 0; i < build.resistors.size(); ++i) {
        const Resistor& resistor = build.resistors[i];
        // part_count() leaves out the unused second part of a single resistor, which is 0 and
        // would be refused.
        for (std::size_t part = 0; part < resistor.part_count(); ++part) {
            if (!positive_finite(resistor.parts[part])) {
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
        // A copy, since sorting needs a mutable list and the order of r1 is the order of addition.
        std::vector<std::size_t> used = position.r1;
        for (const std::size_t index : used) {
            check_index(build, n, index);
        }
        if (position.r2) {
            check_index(build, n, *position.r2);
            used.push_back(*position.r2);
        }
        // Equal indices end up adjacent: r1 {2, 0} with r2 2 sorts to {0, 2, 2}. The list is fresh
        // for each position, so positions may share resistors.
        std::sort(used.begin(), used.end());
        if (std::adjacent_find(used.begin(), used.end()) != used.end()) {
            throw std::invalid_argument("position " + std::to_string(n + 1) +
                                        " uses one resistor twice");
        }
    }
}

void check_tolerance(double percent) {
    static_assert(MAX_TOLERANCE_PERCENT == static_cast<int>(MAX_TOLERANCE_PERCENT));
    // Negated so that NaN, which fails both comparisons, is refused too.
    if (!(percent > 0.0 && percent <= MAX_TOLERANCE_PERCENT)) {
        throw std::invalid_argument("the tolerance must be above 0 and at most " +
                                    std::to_string(static_cast<int>(MAX_TOLERANCE_PERCENT)) +
                                    " percent");
    }
}

}  // namespace attenuator::tolerance
