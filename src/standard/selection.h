// The rule that picks one divider among candidates: the loss closest to the target, and on
// a tie the input resistance closest to the source's, so the source stays loaded as meant.
#pragma once

#include <optional>
#include <vector>

#include "model/ideal_design.h"
#include "model/resistor.h"
#include "standard/series.h"

namespace attenuator::standard {

struct Score {
    double error_db = 0.0;         // attenuation_db - target, dB
    double input_deviation = 0.0;  // |input_resistance - source|, ohms
};

// The score of R1 and R2 (none: no shunt) with the load attached, against target_db.
Score score_of(double r1, std::optional<double> r2, double source, double load, double target_db);

// a is to be taken over b: a smaller |error_db|, or the same and a smaller input_deviation.
bool better(const Score& a, const Score& b);

// The shunt of position 1, the wire, in both builds: no loss to aim at, the shunt only sets
// the load the source sees, so the candidate nearest to the ideal shunt; none without one.
std::optional<model::Resistor> first_shunt(const model::IdealPosition& position, Series series,
                                           bool combine);

struct ShuntPick {
    std::optional<model::Resistor> r2;
    Score score;
};

// The best shunt (by better) behind a real r1 > 0 for target_db > 0: among the candidates
// of append_candidates around the shunt that gives exactly the target for this r1 (around
// HIGHEST_VALUE when no finite shunt does, and then the largest candidate comes closest).
// scratch is working storage, its content replaced.
ShuntPick best_shunt(Series series, bool combine, double r1, double source, double load,
                     double target_db, std::vector<model::Resistor>& scratch);

}  // namespace attenuator::standard
