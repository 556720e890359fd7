// Ideal designs for the tests and the benchmark, worked out with the ladder formulas in
// double precision; the program hands the analysis the values of its own ladder calculation.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "tolerance/ideal_build.h"

namespace attenuator::tolerance::testing {

// The ideal values of positions 1 ... count for source load S, wiper load RL and step D dB:
// position n attenuates by (n - 1)·D with q = 10^(-(n-1)·D/20), f = S·q, R1 = S - f,
// R2 = f·RL / (RL - f), the string resistor S·10^(-(n-2)·D/20)·(1 - 10^(-D/20)); position 1
// is a wire with R2 = S·RL / (RL - S) when RL > S and no
// shunt otherwise. Throws std::invalid_argument unless S, RL and D are positive and finite,
// count >= 1, and RL > f at every position after the first (else R2 would not be positive).
inline std::vector<IdealPosition> ideal_positions(double source_load, double wiper_load,
                                                  double step_db, int count) {
    const auto positive_finite = [](double value) { return std::isfinite(value) && value > 0.0; };
    if (!positive_finite(source_load) || !positive_finite(wiper_load) ||
        !positive_finite(step_db) || count < 1) {
        throw std::invalid_argument(
            "the loads and the step must be positive and finite, the count at least 1");
    }
    std::vector<IdealPosition> positions;
    IdealPosition first;
    if (wiper_load > source_load) {
        first.r2 = source_load * wiper_load / (wiper_load - source_load);
    }
    positions.push_back(first);
    for (int n = 2; n <= count; ++n) {
        const double q = std::pow(10.0, -(n - 1) * step_db / 20.0);
        const double f = source_load * q;
        if (!(wiper_load > f)) {
            throw std::invalid_argument("the wiper load must exceed S·q at position " +
                                        std::to_string(n));
        }
        const double before = std::pow(10.0, -(n - 2) * step_db / 20.0);
        positions.push_back({source_load - f, f * wiper_load / (wiper_load - f),
                             source_load * before * -std::expm1(-step_db * std::log(10.0) / 20.0)});
    }
    return positions;
}

}  // namespace attenuator::tolerance::testing
