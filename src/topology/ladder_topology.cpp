/*
 * Builds a ladder, in which each position has its own R1 and R2 and shares no part with another.
 * One builder takes the ideal values as they are, the other tries standard resistors near them and
 * keeps the best-scoring pair for each position. Both append through add_position, so the parts
 * stand in order of position with R1 before R2.
 */
#include "topology/ladder_topology.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "standard/candidates.h"

namespace attenuator::topology {

namespace {

using model::Arm;
using model::Resistor;

// Appends position n's R1 (none: the wire) and R2 (none: no shunt) and the position they
// make, grounded at a mute position.
void add_position(model::Build& build, const model::IdealPosition& ideal,
                  const std::optional<Resistor>& r1, const std::optional<Resistor>& r2,
                  double ideal_r2) {
    const int n = ideal.number;
    model::Section divider;
    if (r1) {
        // The section stores the index that add_part returns, not the resistor itself, and the
        // ideal value travels with the part beside the chosen one.
        divider.series.push_back(model::add_part(build, {*r1, {n, Arm::series}, ideal.r1}));
    }
    // ideal_r2 is read only here; callers pass 0.0 for it when there is no shunt.
    if (r2) {
        divider.shunt = model::add_part(build, {*r2, {n, Arm::shunt}, ideal_r2});
    }
    build.positions.push_back({{std::move(divider)}, ideal.mute});
}

// The candidates for one arm: none stands for the wire or the missing shunt.
void arm_candidates(const standard::ValueSet& series, bool combine, std::size_t per_side,
                    std::optional<double> ideal, std::vector<std::optional<Resistor>>& out) {
    // The caller reuses the vector for each position, so old candidates must go first.
    out.clear();
    // One empty entry, not an empty list: the caller's double loop then still scores the other
    // arm, and its division by the number of R2 candidates stays defined.
    if (!ideal) {
        out.emplace_back();
        return;
    }
    for (const Resistor& candidate : standard::candidates(series, *ideal, combine, per_side)) {
        out.emplace_back(candidate);
    }
}

int parts_of(const std::optional<Resistor>& resistor) {
    return resistor ? static_cast<int>(resistor->part_count()) : 0;
}

// Keeps a missing shunt distinct from one of 0 ohm, which would short the output.
std::optional<double> value_of(const std::optional<Resistor>& resistor) {
    return resistor ? std::optional<double>(resistor->value) : std::nullopt;
}

}  // namespace

model::Build ideal_ladder(const model::IdealDesign& design) {
    model::Build build;
    build.load = design.load;
    for (const model::IdealPosition& ideal : design.positions) {
        // Exactly 0.0 is the wire; any other R1, however small, gets a resistor.
        const std::optional<Resistor> r1 =
            ideal.r1 != 0.0 ? std::optional<Resistor>(model::single(ideal.r1)) : std::nullopt;
        const std::optional<double> shunt = model::ideal_shunt(ideal);
        const std::optional<Resistor> r2 =
            shunt ? std::optional<Resistor>(model::single(*shunt)) : std::nullopt;
        add_position(build, ideal, r1, r2, shunt.value_or(0.0));
    }
    return build;
}

// As no part is shared, each position is searched alone: every R1 candidate is scored with every
// R2 candidate, and no choice affects a later position.
model::Build standard_ladder(const model::IdealDesign& design, const standard::ValueSet& series,
                             bool combine, const standard::ChoiceRule& rule) {
    model::Build build;
    build.load = design.load;
    const auto per_side = static_cast<std::size_t>(rule.window);
    const double margin = standard::pair_margin_ohm(design.source);
    std::vector<std::optional<Resistor>> r1_candidates;
    std::vector<std::optional<Resistor>> r2_candidates;
    std::vector<standard::Scored> scored;
    for (const model::IdealPosition& ideal : design.positions) {
        const std::optional<double> shunt = model::ideal_shunt(ideal);
        arm_candidates(series, combine, per_side,
                       ideal.r1 != 0.0 ? std::optional<double>(ideal.r1) : std::nullopt,
                       r1_candidates);
        arm_candidates(series, combine, per_side, shunt, r2_candidates);
        scored.clear();
        // R1 outside and R2 inside fixes the order of the scores, which the split of the chosen
        // index below depends on.
        for (const std::optional<Resistor>& r1 : r1_candidates) {
            for (const std::optional<Resistor>& r2 : r2_candidates) {
                const double r1_value = value_of(r1).value_or(0.0);
                // A mute position has its output at ground, so only R1 against the source counts,
                // not load or attenuation.
                scored.push_back({ideal.mute
                                      ? standard::mute_score(r1_value, design.source)
                                      : standard::score_of(r1_value, value_of(r2), design.source,
                                                           design.load, ideal.attenuation_db),
                                  parts_of(r1) + parts_of(r2)});
            }
        }
        const std::size_t choice = standard::choose(scored, rule.slack_db, margin);
        // Undoes the loop order: with 3 R2 candidates, choice 7 is R1 candidate 7 / 3 = 2 and R2
        // candidate 7 % 3 = 1.
        add_position(build, ideal, r1_candidates[choice / r2_candidates.size()],
                     r2_candidates[choice % r2_candidates.size()], shunt.value_or(0.0));
    }
    return build;
}

}  // namespace attenuator::topology
