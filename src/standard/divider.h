// The figures of one switch position as built: series R1 from the source to the wiper,
// shunt R2 (if any) across the wiper, the wiper load RL in parallel with it. No figure here
// divides by zero or overflows, so the program's floating-point traps stay quiet.
// This is the textbook form the tables print; tolerance/divider.h has the conductance form,
// whose every step stays monotonic after rounding, as the worst-case corners need.
#pragma once

#include <optional>

namespace attenuator::standard {

// R2 || RL as the product over the sum, or RL alone without a shunt.
double loaded_shunt(std::optional<double> r2, double load);

// -20 log10((R2 || RL) / (R1 + R2 || RL)) in dB, positive for a loss; +0 for R1 = 0.
double attenuation_db(double r1, std::optional<double> r2, double load);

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

}  // namespace attenuator::standard
