/*
 * Builds the list of resistors worth trying for an ideal value and picks the closest.
 * append_candidates puts the singles first, then series pairs, then parallel pairs;
 * nearest_resistor relies on that order to settle ties in favour of the simpler part. Each pair
 * starts from a main value beside the ideal, and the second value is looked up around the exact
 * remainder.
 */
#include "standard/candidates.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace attenuator::standard {

namespace {

void append_series_pairs(const ValueSet& series, double ideal, std::size_t per_side,
                         std::vector<model::Resistor>& out) {
    const std::span<const double> values = series.values();
    // The first value not below ideal, so every main before it is strictly smaller and leaves a
    // positive trim. For 4900 in E24 the mains are 4700, 4300 and 3900, with trims of 200, 600 and
    // 1000.
    const auto below = std::lower_bound(values.begin(), values.end(), ideal);
    const std::size_t end = static_cast<std::size_t>(below - values.begin());
    // The sizes are unsigned, so subtracting with fewer than PAIR_MAINS values below would wrap
    // around.
    const std::size_t begin = end >= PAIR_MAINS ? end - PAIR_MAINS : 0;
    // Runs downwards, nearest main first; testing before the decrement lets it stop cleanly at
    // index 0.
    for (std::size_t i = end; i-- > begin;) {
        const double main = values[i];
        for (double trim : values_around(series, ideal - main, per_side).values) {
            out.push_back(model::in_series(main, trim));
        }
    }
}

void append_parallel_pairs(const ValueSet& series, double ideal, std::size_t per_side,
                           std::vector<model::Resistor>& out) {
    // Written as a negation so that NaN is turned away along with 0 and negative ideals.
    if (!(ideal > 0.0)) {
        return;
    }
    const std::span<const double> values = series.values();
    // Skips a value equal to ideal, which would make main - ideal 0. For 4900 in E24 the first
    // main is 5100, and its exact trim is 4900 x 5100 / 200 = 124950.
    const auto above = std::upper_bound(values.begin(), values.end(), ideal);
    const std::size_t begin = static_cast<std::size_t>(above - values.begin());
    const std::size_t end = std::min(values.size(), begin + PAIR_MAINS);
    for (std::size_t i = begin; i < end; ++i) {
        const double main = values[i];
        // main > ideal > 0, so the trim is positive and finite.
        const double trim = (ideal * main) / (main - ideal);
        for (double value : values_around(series, trim, per_side).values) {
            out.push_back(model::in_parallel(main, value));
        }
    }
}

}  // namespace

void append_candidates(const ValueSet& series, double ideal, bool combine, std::size_t per_side,
                       std::vector<model::Resistor>& out) {
    for (double value : values_around(series, ideal, per_side).values) {
        out.push_back(model::single(value));
    }
    if (combine && !std::isnan(ideal)) {
        append_series_pairs(series, ideal, per_side, out);
        append_parallel_pairs(series, ideal, per_side, out);
    }
}

std::vector<model::Resistor> candidates(const ValueSet& series, double ideal, bool combine,
                                        std::size_t per_side) {
    std::vector<model::Resistor> result;
    append_candidates(series, ideal, combine, per_side, result);
    return result;
}

// Needs at least one candidate, as front() is read unchecked. The strict comparison keeps the
// earlier candidate on a tie, and for a NaN ideal it is always false, so the first one is
// returned.
model::Resistor nearest_resistor(const ValueSet& series, double ideal, bool combine) {
    const std::vector<model::Resistor> found = candidates(series, ideal, combine);
    model::Resistor best = found.front();
    for (const model::Resistor& candidate : found) {
        if (std::fabs(candidate.value - ideal) < std::fabs(best.value - ideal)) {
            best = candidate;
        }
    }
    return best;
}

}  // namespace attenuator::standard
