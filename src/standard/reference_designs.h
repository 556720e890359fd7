// Ideal designs for the tests and benchmarks, worked out with the ladder formulas in double
// precision: q = 10^(-(n-1) D / 20), f = S q, R1 = S - f, R2 = f RL / (RL - f); position 1 a
// wire with R2 = S RL / (RL - S) when RL > S; the string resistor S 10^(-(n-2) D / 20) (1 -
// 10^(-D / 20)), the difference of two R1 values worked out without the cancellation. The
// program hands over its own.
#pragma once

#include <cmath>
#include <cstddef>

#include "standard/ideal_design.h"

namespace attenuator::standard {

inline IdealDesign reference_design(double source, double load, double step_db, int count) {
    IdealDesign design;
    design.source = source;
    design.load = load;
    design.step_db = step_db;
    for (int n = 1; n <= count; ++n) {
        IdealPosition position;
        if (n == 1) {
            if (load > source) {
                position.r2 = source * load / (load - source);
            }
        } else {
            const double q = std::pow(10.0, -(static_cast<double>(n - 1) * step_db) / 20.0);
            const double f = source * q;
            position.r1 = source - f;
            position.string_resistor =
                source * std::pow(10.0, -(static_cast<double>(n - 2) * step_db) / 20.0) *
                -std::expm1(-step_db * std::log(10.0) / 20.0);
            if (load > f) {
                position.r2 = f * load / (load - f);
            }
        }
        design.positions.push_back(position);
    }
    return design;
}

}  // namespace attenuator::standard
