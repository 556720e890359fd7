/*
 * Scores resistor choices by attenuation error and input deviation, then picks one in two passes:
 * first the smallest error and the highest part count, then the best candidate for each count
 * within the slack. The winners are compared from few parts to many.
 */
#include "standard/selection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/divider.h"

namespace attenuator::standard {

Score score_of(double r1, std::optional<double> r2, double source, double load, double target_db) {
    return Score{model::attenuation_db(r1, r2, load) - target_db,
                 std::fabs(model::input_resistance(r1, r2, load) - source)};
}

// With the error fixed at 0, the input deviation alone separates mute candidates that have equally
// many parts.
Score mute_score(double r1, double source) {
    return Score{0.0, std::fabs(r1 - source)};
}

// A 10k source gives a margin of 100 ohms.
double pair_margin_ohm(double source) {
    return source * (PAIR_MARGIN_PERCENT / 100.0);
}

std::size_t choose(std::span<const Scored> scored, double slack_db, double margin_ohm) {
    double best_error = std::fabs(scored.front().score.error_db);
    int most_parts = 0;
    for (const Scored& candidate : scored) {
        best_error = std::min(best_error, std::fabs(candidate.score.error_db));
        most_parts = std::max(most_parts, candidate.parts);
    }
    const double limit = best_error + slack_db;
    // Candidates equal on both figures are not preferred either way, so the earlier one stays.
    const auto preferred = [](const Score& a, const Score& b) {
        if (a.input_deviation != b.input_deviation) {
            return a.input_deviation < b.input_deviation;
        }
        return std::fabs(a.error_db) < std::fabs(b.error_db);
    };
    // The best within the limit for each count of parts.
    std::vector<std::size_t> best(static_cast<std::size_t>(most_parts) + 1, scored.size());
    for (std::size_t i = 0; i < scored.size(); ++i) {
        const Score& score = scored[i].score;
        // The size of scored marks a count for which nothing is kept yet.
        std::size_t& kept = best[static_cast<std::size_t>(std::max(scored[i].parts, 0))];
        if (std::fabs(score.error_db) <= limit &&
            (kept == scored.size() || preferred(score, scored[kept].score))) {
            kept = i;
        }
    }
    std::size_t choice = scored.size();
    for (const std::size_t candidate : best) {
        if (candidate == scored.size()) {
            continue;
        }
        // With a margin of 100 ohms and a single value off by 150, a pair off by 40 is taken, but
        // one off by 60 is not.
        if (choice == scored.size() || scored[candidate].score.input_deviation <
                                           scored[choice].score.input_deviation - margin_ohm) {
            choice = candidate;
        }
    }
    return choice == scored.size() ? 0 : choice;  // 0: no finite error at all
}

}  // namespace attenuator::standard
