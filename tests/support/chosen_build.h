// The builds the program chooses for small designs at 10k / 100k, for the tests of the
// matching of pieces.
#pragma once

#include <map>
#include <vector>

#include "matching/piece_assignment.h"
#include "model/build.h"
#include "reference_design.h"
#include "standard/build_figures.h"
#include "standard/series.h"
#include "topology/topologies.h"

namespace attenuator::testing {

struct Chosen {
    model::Build build;
    std::vector<double> target_db;
};

// The build the program chooses for a design of positions (codes: 2^stages) at 10k / 100k.
inline Chosen chosen(topology::BuildKind kind, standard::Series series, double step_db, int count,
                     bool combine) {
    const model::IdealDesign design = kind == topology::BuildKind::relay
                                          ? topology::relay_design(10e3, 100e3, step_db, count)
                                          : reference_design(10e3, 100e3, step_db, count);
    const topology::Topology& topology = topology::topology_of(kind);
    const standard::ChoiceRule rule{standard::DEFAULT_SLACK_DB, topology.default_window};
    const topology::StandardChoice choice = topology.standard_values(design, series, combine, rule);
    const standard::BuildFigures figures =
        standard::figures_of(design, series, combine, rule, choice.build);
    return {choice.build, standard::target_losses(figures)};
}

// The pieces of each marking a build takes for channels channels.
inline std::map<double, int> needs(const model::Build& build, int channels) {
    std::map<double, int> need;
    for (const matching::PieceSlot& slot : matching::piece_slots(build)) {
        need[matching::slot_marking(build, slot)] += channels;
    }
    return need;
}

}  // namespace attenuator::testing
