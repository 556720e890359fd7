// One position's divider at given resistances, in the form both the worst case and the
// Monte Carlo analysis evaluate: the loss ratio x = R1 / (R2 || RL), so that the attenuation
// is 20·log10(1 + x) dB, and the input resistance R1 + R2 || RL. The shunt and the load enter
// as the conductance G = 1/R2 + 1/RL (1/RL without a shunt). Every step is one rounded
// operation that is monotonic in its operands, so x rises with R1 and falls with R2 and the
// input resistance rises with both, exactly, also after rounding.
// The worst-case corners rely on that; standard/divider.h has the textbook form the tables print.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace attenuator::tolerance {

// G = 1/R2 + 1/RL, given 1/RL.
inline double shunt_conductance(double r2, double load_conductance) {
    return 1.0 / r2 + load_conductance;
}

// x = R1 · G = R1 / (R2 || RL): 0 for a wire.
inline double loss_ratio(double r1, double conductance) {
    return r1 * conductance;
}

// R1 + 1/G = R1 + R2 || RL.
inline double input_resistance(double r1, double conductance) {
    return r1 + 1.0 / conductance;
}

// 20·log10(1 + x): the attenuation in dB, positive for a loss; log1p keeps small losses exact.
inline double loss_db(double ratio) {
    return 20.0 / std::numbers::ln10 * std::log1p(ratio);
}

// The relative difference d of two channels' 1 + x, so that |att_a - att_b| = loss_db(d):
// d = (x_max - x_min) / (1 + x_min), 0 for equal channels.
inline double mismatch_ratio(double a, double b) {
    return (std::max(a, b) - std::min(a, b)) / (1.0 + std::min(a, b));
}

// The signed step from a position with loss ratio `from` to one with `to`, as a ratio whose
// loss_db is att(to) - att(from): (x_to - x_from) / (1 + x_from), above -1.
inline double step_ratio(double from, double to) {
    return (to - from) / (1.0 + from);
}

}  // namespace attenuator::tolerance
