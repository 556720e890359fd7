// One switch position's divider: series R1 from the source to the wiper, shunt R2 (if any)
// across the wiper, the wiper load RL in parallel with it. Two forms of the same figures,
// each needed once:
// - the textbook form, which the tables print and the choice of standard values compares;
//   no figure in it divides by zero or overflows, so the floating-point traps stay quiet;
// - the conductance form of the tolerance analysis, the shunt and the load entering as
//   G = 1/R2 + 1/RL, in which every step is one rounded operation monotonic in its
//   operands: the loss rises with R1 and falls with R2, and the input resistance rises with
//   both, exactly, also after rounding, as the worst-case corners need.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace attenuator::model {

// The textbook form.

// R2 || RL as the product over the sum, or RL alone without a shunt.
double loaded_shunt(std::optional<double> r2, double load);

// -20 log10((R2 || RL) / (R1 + R2 || RL)) in dB, positive for a loss; +0 for R1 = 0.
double attenuation_db(double r1, std::optional<double> r2, double load);

// The same from the loaded shunt p = R2 || RL (RL alone without a shunt): -20 log10(p / (R1 + p)).
double loaded_attenuation_db(double r1, double loaded_shunt);

// What the source sees: R1 + R2 || RL.
double input_resistance(double r1, std::optional<double> r2, double load);

// What the load's amplifier sees behind the wiper, R1 || R2 || RL; 0 for R1 = 0 (a wire).
double output_resistance(double r1, std::optional<double> r2, double load);

// The shunt that gives exactly target_db behind r1 with load attached, when a positive
// finite one does: none for target_db <= 0, or when r1 is so large that even without a
// shunt the loss reaches the target.
std::optional<double> exact_shunt(double r1, double load, double target_db);

// The R1 that gives exactly target_db (> 0) in front of shunt r2 (none: no shunt) with
// load attached: (R2 || RL) (1 - q) / q with q = 10^(-target_db / 20).
double exact_series(std::optional<double> r2, double load, double target_db);

// The conductance form.

// G = 1/R2 + 1/RL, given 1/RL.
inline double shunt_conductance(double r2, double load_conductance) {
    return 1.0 / r2 + load_conductance;
}

// The loss ratio x = R1 G = R1 / (R2 || RL), so that the attenuation is 20 log10(1 + x) dB:
// 0 for a wire.
inline double loss_ratio(double r1, double conductance) {
    return r1 * conductance;
}

// R1 + 1/G = R1 + R2 || RL.
inline double input_through_conductance(double r1, double conductance) {
    return r1 + 1.0 / conductance;
}

// The input of one more divider (series r1, shunt conductance 1/R2, 0 without one) in front
// of behind_input: R1 + 1/(1/R2 + 1/behind_input).
inline double input_in_front(double behind_input, double r1, double shunt_conductance) {
    return input_through_conductance(r1, shunt_conductance + 1.0 / behind_input);
}

// A chain of dividers in the conductance form, taken from the load towards the source, per
// volt at the load: the loss ratio x = v - 1 of the voltage v at a divider's input (the
// chain's attenuation is loss_db(x) at the source), the current it draws, and the input
// resistance it presents. Every step is a rounded sum or product of non-negative operands,
// or a reciprocal, so x rises with every series resistance and falls with every shunt, and
// the input rises with every resistance, exactly; a single divider reads as above.
struct ChainState {
    double loss_ratio = 0.0;
    double current = 0.0;
    double input = 0.0;
};

// The wiper load alone: no loss, 1/RL drawn.
inline ChainState at_load(double load) {
    return {0.0, 1.0 / load, load};
}

// behind with one more divider in front: series r1, shunt conductance 1/R2 (0 without one).
inline ChainState through_divider(const ChainState& behind, double r1, double shunt_conductance) {
    ChainState front;
    front.current = behind.current + (1.0 + behind.loss_ratio) * shunt_conductance;
    front.loss_ratio = behind.loss_ratio + r1 * front.current;
    front.input = input_in_front(behind.input, r1, shunt_conductance);
    return front;
}

// 20 log10(1 + x): the attenuation in dB, positive for a loss; log1p keeps small losses exact.
inline double loss_db(double ratio) {
    return 20.0 / std::numbers::ln10 * std::log1p(ratio);
}

// The relative difference d of two channels' 1 + x, so that |att_a - att_b| = loss_db(d):
// d = (x_max - x_min) / (1 + x_min), 0 for equal channels.
inline double mismatch_ratio(double a, double b) {
    return (std::max(a, b) - std::min(a, b)) / (1.0 + std::min(a, b));
}

}  // namespace attenuator::model
