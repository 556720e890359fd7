#include "topology/ladder_topology.h"

#include <optional>
#include <vector>

#include "standard/candidates.h"
#include "standard/selection.h"

namespace attenuator::topology {

namespace {

using model::Arm;
using model::Resistor;

// Appends position n's R1 (none: the wire) and R2 (none: no shunt) and the position they make.
void add_position(model::Build& build, int n, const std::optional<Resistor>& r1, double ideal_r1,
                  const std::optional<Resistor>& r2, double ideal_r2) {
    model::Position position;
    if (r1) {
        position.series.push_back(model::add_part(build, {*r1, {n, Arm::series}, ideal_r1}));
    }
    if (r2) {
        position.shunt = model::add_part(build, {*r2, {n, Arm::shunt}, ideal_r2});
    }
    build.positions.push_back(position);
}

}  // namespace

model::Build ideal_ladder(const model::IdealDesign& design) {
    model::Build build;
    build.load = design.load;
    for (const model::IdealPosition& ideal : design.positions) {
        const std::optional<Resistor> r1 =
            ideal.r1 != 0.0 ? std::optional<Resistor>(model::single(ideal.r1)) : std::nullopt;
        const std::optional<Resistor> r2 =
            ideal.r2 ? std::optional<Resistor>(model::single(*ideal.r2)) : std::nullopt;
        add_position(build, ideal.number, r1, ideal.r1, r2, ideal.r2.value_or(0.0));
    }
    return build;
}

model::Build standard_ladder(const model::IdealDesign& design, standard::Series series,
                             bool combine) {
    model::Build build;
    build.load = design.load;
    std::vector<Resistor> r1_candidates;
    std::vector<Resistor> r2_candidates;
    for (std::size_t i = 0; i < design.positions.size(); ++i) {
        const model::IdealPosition& ideal = design.positions[i];
        const std::optional<double> shunt = model::ideal_shunt(ideal);
        if (i == 0) {
            add_position(build, ideal.number, std::nullopt, 0.0,
                         standard::first_shunt(ideal, series, combine), shunt.value_or(0.0));
            continue;
        }
        r1_candidates.clear();
        standard::append_candidates(series, ideal.r1, combine, r1_candidates);
        r2_candidates.clear();
        if (shunt) {
            standard::append_candidates(series, *shunt, combine, r2_candidates);
        }
        standard::Score best{};
        std::optional<Resistor> best_r1;
        std::optional<Resistor> best_r2;
        // Takes the pair (no r2: no shunt) when it beats the best so far; the first pair
        // tried is always taken. A pointer, not an optional, for r2: given a literal nullopt,
        // GCC's inliner warns of an uninitialized read on the branch that never runs.
        const auto keep_if_better = [&](const Resistor& r1, const Resistor* r2) {
            const standard::Score score =
                standard::score_of(r1.value, r2 ? std::optional<double>(r2->value) : std::nullopt,
                                   design.source, design.load, ideal.attenuation_db);
            if (!best_r1 || standard::better(score, best)) {
                best = score;
                best_r1 = r1;
                best_r2 = r2 ? std::optional<Resistor>(*r2) : std::nullopt;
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
        add_position(build, ideal.number, best_r1, ideal.r1, best_r2, shunt.value_or(0.0));
    }
    return build;
}

}  // namespace attenuator::topology
