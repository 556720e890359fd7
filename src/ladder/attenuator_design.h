// The state of one design run and the ladder calculation made on it.
#pragma once

#include <cstdint>

namespace attenuator {

inline constexpr int MAX_STEPS = 64;

// One run's parameters, per-step tables and output-resistance extremes. Resistances in
// kOhm, attenuation in dB. The tables are indexed by the step number 1 ... MAX_STEPS;
// r1[1] is never written and stays 0.0, so the R1 difference of step 2 is r1[2].
struct AttenuatorDesign {
    double source_load;
    double wiper_load;
    double step_db;
    std::int16_t step_count;
    double r1[MAX_STEPS + 1];
    double r2[MAX_STEPS + 1];
    double r_out;
    double r_out_max;
    double r_out_min;
};

// The program's one design record, all zero at start.
extern AttenuatorDesign design;

// Writes r1[n] and r2[n] of step n (2 <= n <= step_count), which attenuates by
// (n - 1) x step_db. No checks: a wiper load equal to the step's f divides by zero, which
// the armed floating-point trap turns into the fault report.
void compute_step(AttenuatorDesign& record, std::int16_t n);

// Searches r1 || r2 over steps 2 ... step_count (strict comparisons, starting from the
// reset values 0.0 and 1000.0) and leaves r_out_max and r_out_min in parallel with the
// wiper load. Called once per run, after the last step.
void compute_output_extremes(AttenuatorDesign& record);

}  // namespace attenuator
