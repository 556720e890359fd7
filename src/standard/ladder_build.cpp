#include "standard/ladder_build.h"

#include <optional>
#include <vector>

#include "standard/candidates.h"
#include "standard/selection.h"

namespace attenuator::standard {

BuildFigures ladder_build(const IdealDesign& design, Series series, bool pairs) {
    std::vector<PositionChoice> choices;
    choices.reserve(design.positions.size());
    std::vector<Resistor> r1_candidates;
    std::vector<Resistor> r2_candidates;
    for (std::size_t i = 0; i < design.positions.size(); ++i) {
        const IdealPosition& ideal = design.positions[i];
        PositionChoice choice;
        if (i == 0) {
            choice.r2 = first_shunt(ideal, series, pairs);
            choices.push_back(choice);
            continue;
        }
        const std::optional<double> shunt = ideal_shunt(ideal);
        const double target = target_db(design, i + 1);
        r1_candidates.clear();
        append_candidates(series, ideal.r1, pairs, r1_candidates);
        r2_candidates.clear();
        if (shunt) {
            append_candidates(series, *shunt, pairs, r2_candidates);
        }
        Score best{};
        bool found = false;
        // Takes the pair (no r2: no shunt) when it beats the best so far; the first pair
        // tried is always taken. A pointer, not an optional, for r2: given a literal nullopt,
        // GCC's inliner warns of an uninitialized read on the branch that never runs.
        const auto keep_if_better = [&](const Resistor& r1, const Resistor* r2) {
            const Score score =
                score_of(r1.value, r2 ? std::optional<double>(r2->value) : std::nullopt,
                         design.source, design.load, target);
            if (!found || better(score, best)) {
                best = score;
                choice.r1 = r1;
                choice.r2 = r2 ? std::optional<Resistor>(*r2) : std::nullopt;
                found = true;
            }
        };
        for (const Resistor& r1 : r1_candidates) {
            if (!shunt) {
                keep_if_better(r1, nullptr);
                continue;
            }
            for (const Resistor& r2 : r2_candidates) {
                keep_if_better(r1, &r2);
            }
        }
        choices.push_back(choice);
    }
    return figures_of(design, BuildKind::ladder, series, pairs, choices);
}

}  // namespace attenuator::standard
