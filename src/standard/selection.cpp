#include "standard/selection.h"

#include <cmath>

#include "model/divider.h"
#include "standard/candidates.h"

namespace attenuator::standard {

Score score_of(double r1, std::optional<double> r2, double source, double load, double target_db) {
    return Score{model::attenuation_db(r1, r2, load) - target_db,
                 std::fabs(model::input_resistance(r1, r2, load) - source)};
}

bool better(const Score& a, const Score& b) {
    const double error_a = std::fabs(a.error_db);
    const double error_b = std::fabs(b.error_db);
    if (error_a != error_b) {
        return error_a < error_b;
    }
    return a.input_deviation < b.input_deviation;
}

std::optional<model::Resistor> first_shunt(const model::IdealPosition& position, Series series,
                                           bool combine) {
    if (const std::optional<double> shunt = model::ideal_shunt(position)) {
        return nearest_resistor(series, *shunt, combine);
    }
    return std::nullopt;
}

ShuntPick best_shunt(Series series, bool combine, double r1, double source, double load,
                     double target_db, std::vector<model::Resistor>& scratch) {
    const std::optional<double> exact = model::exact_shunt(r1, load, target_db);
    const double aim = exact.value_or(HIGHEST_VALUE);
    scratch.clear();
    append_candidates(series, aim, combine, scratch);
    // The loss falls as the shunt grows, so the best candidate is the nearest one on either
    // side of the exact shunt: only those two need their loss worked out. Without an exact
    // shunt the largest candidate comes closest.
    const model::Resistor* below = nullptr;
    const model::Resistor* above = nullptr;
    for (const model::Resistor& candidate : scratch) {
        if ((!exact || candidate.value <= aim) &&
            (below == nullptr || candidate.value > below->value)) {
            below = &candidate;
        }
        if (exact && candidate.value >= aim &&
            (above == nullptr || candidate.value < above->value)) {
            above = &candidate;
        }
    }
    ShuntPick best;
    bool found = false;
    for (const model::Resistor* candidate : {below, above}) {
        if (candidate == nullptr) {
            continue;
        }
        const Score score = score_of(r1, candidate->value, source, load, target_db);
        if (!found || better(score, best.score)) {
            best = ShuntPick{*candidate, score};
            found = true;
        }
    }
    return best;
}

}  // namespace attenuator::standard
