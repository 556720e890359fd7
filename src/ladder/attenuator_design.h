// The state of one design run and the ladder calculation made on it.
#pragma once

#include <cstdint>
#include <span>

#include "model/resistor.h"

namespace attenuator {

inline constexpr int MAX_STEPS = 64;
// The source and wiper loads lie below it (kOhm); the search for the smallest output
// resistance starts from it, so any design's smallest replaces it.
inline constexpr double RESISTANCE_BOUND = 1000.0;
// The record holds kOhm, the command line and its tables ohms.
inline constexpr double OHMS_PER_KOHM = 1000.0;

// One run's parameters, per-step tables and output-resistance extremes. Resistances in
// kOhm, attenuation in dB. The tables are indexed by the step number 1 ... MAX_STEPS;
// r1[1] is never written and stays 0.0, so the R1 difference of step 2 is r1[2].
// Step n loses (n - 1) x step_db, or with a law the law's loss for it: a step law of the
// builder's own, given on the command line, rising from step 1, which then loses what the
// law says (and is written like every other step when that is not 0 dB); step_db is 0.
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
    bool has_law;
    double law_db[MAX_STEPS + 1];  // law_db[n] the loss of step n; law_db[0] stays 0
    // Step step_count + 1 is a mute position, which passes nothing and still loads the
    // source with the source load: R1 the source load, R2 0 (the output tied to ground). It
    // is left out of the output-resistance extremes, as it has no divider to speak of.
    bool has_mute;
};

// The program's one design record, all zero at start.
extern AttenuatorDesign design;

// Sets the extremes to the values their search starts from: r_out_max 0.0, r_out_min
// RESISTANCE_BOUND.
void reset_output_extremes(AttenuatorDesign& record);

// A run's record of its four values, the loads in kOhm as the dialogue enters them: the
// tables zero and the extremes reset, ready for its steps.
AttenuatorDesign entered_record(double source_load, double wiper_load, double step_db,
                                std::int16_t step_count);

// A run's record from loads in ohms, as the command line gives them: the loads in kOhm, the
// tables zero and the extremes reset. The command line takes sources above RESISTANCE_BOUND,
// so the search for the smallest output resistance starts from the source load when that is
// larger: every output resistance R1 || R2 lies below R1, which lies below the source load.
AttenuatorDesign ladder_record(double source_ohm, double load_ohm, double step_db,
                               std::int16_t step_count);

// The record of a law (one loss per step, rising, at most MAX_STEPS of them) from loads in
// ohms, as ladder_record makes the record of equal steps.
AttenuatorDesign law_record(double source_ohm, double load_ohm, std::span<const double> law_db);

// Adds the mute step behind the last (step_count at most MAX_STEPS - 1) and writes its R1
// and R2.
void add_mute_step(AttenuatorDesign& record);

// The mute step, step_count + 1, of a record with has_mute.
std::int16_t mute_step(const AttenuatorDesign& record);

// The first step that loses anything: 2, or with a law whose first loss is above 0 dB, 1.
// The steps before it are the wire at the input; the report and the extremes begin with it.
std::int16_t first_loss_step(const AttenuatorDesign& record);

// Writes r1[n] and r2[n] of step n (first_loss_step <= n <= step_count), which attenuates by
// step_attenuation(record, n). No checks: a wiper load equal to the step's f divides by zero, which
// the armed floating-point trap turns into the fault report.
void compute_step(AttenuatorDesign& record, std::int16_t n);

// The source load times 10^(-step_attenuation / 20), as compute_step computes it for step
// n: the step's divider value, which the wiper load must exceed for R2 to be positive.
double step_divider_value(const AttenuatorDesign& record, std::int16_t n);

// The resistor a string build solders between the contacts of steps n - 1 and n (the input
// for n = 1), r1[n] - r1[n - 1] in exact terms: source load x 10^(-A / 20) x
// (1 - 10^(-(B - A) / 20)), A the loss of step n - 1 and B that of step n (with equal steps
// B - A is step_db itself), the last factor through expm1. It stays positive where the
// difference of the two rounded R1 values does not: where R1 has rounded to the source load
// (hundreds of dB down) or the step is so small that 10^(-step_db / 20) rounds to 1. At the
// mute step it is the rest of the string, source load x 10^(-A / 20), down to the contact
// tied to ground.
double string_resistor(const AttenuatorDesign& record, std::int16_t n);

// Searches r1 || r2 over steps first_loss_step ... step_count (strict comparisons, starting from
// the reset values of reset_output_extremes) and leaves r_out_max and r_out_min in parallel with
// the wiper load. Called once per run, after the last step.
void compute_output_extremes(AttenuatorDesign& record);

// The figures that the reports and the tables derive from the record, each computed in one
// place. Resistances in kOhm, like the record's.

// a || b, evaluated as the product divided by the sum.
using model::parallel;
// The total attenuation of step n: (n - 1) x step_db, or the law's.
double step_attenuation(const AttenuatorDesign& record, std::int16_t n);
// What step n (n >= 2, or 1 with a law) adds to the loss of step n - 1: step_db, or the
// difference of the law's losses.
double step_rise(const AttenuatorDesign& record, std::int16_t n);
// r1[n] - r1[n - 1], the report's d-R1 column.
double r1_difference(const AttenuatorDesign& record, std::int16_t n);
// r_out_max - r_out_min.
double output_resistance_delta(const AttenuatorDesign& record);
// What the source sees at step n of the record: r1[n] + r2[n] || wiper load.
double input_resistance(const AttenuatorDesign& record, std::int16_t n);
// What the wiper load sees, as the report's extremes define it: r1 || r2, in parallel with
// the wiper load; at step n of the record with its r1[n], r2[n].
double loaded_output_resistance(double r1, double r2, double wiper_load);
double loaded_output_resistance(const AttenuatorDesign& record, std::int16_t n);
// Whether the wiper at the input (0 dB) can also load the source with the source load: when
// the wiper load is above it.
bool has_constant_load_shunt(const AttenuatorDesign& record);
// The shunt that does it: source load x wiper load / (wiper load - source load).
double constant_load_shunt(const AttenuatorDesign& record);

}  // namespace attenuator
