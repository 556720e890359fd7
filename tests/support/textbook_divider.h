// A divider as textbooks write it, the tests' independent working of what the analysis
// evaluates in its own form.
#pragma once

#include <cmath>
#include <optional>

namespace attenuator::testing {

inline double textbook_db(double r1, std::optional<double> r2, double rl) {
    const double shunt = r2 ? *r2 * rl / (*r2 + rl) : rl;
    return -20.0 * std::log10(shunt / (r1 + shunt));
}

inline double textbook_input(double r1, std::optional<double> r2, double rl) {
    return r1 + (r2 ? *r2 * rl / (*r2 + rl) : rl);
}

}  // namespace attenuator::testing
