// The builds the program designs, each a topology of its own: its name, its ideal build and
// its choice of standard values. Adding a build is adding its files and its entry here.
#pragma once

#include <optional>
#include <string_view>

#include "model/build.h"
#include "model/ideal_design.h"
#include "standard/series.h"
#include "topology/ladder_topology.h"
#include "topology/relay_topology.h"
#include "topology/string_topology.h"

namespace attenuator::topology {

enum class BuildKind { ladder, string, relay };

struct Topology {
    BuildKind kind;
    std::string_view name;  // as --build takes it
    // The build of the design's ideal values. The relay build's design is its own
    // (relay_design), whose positions are its codes.
    model::Build (*ideal)(const model::IdealDesign& design);
    // Its choice of standard values; none for a build that has none yet (relay), which the
    // command line refuses standard values for.
    model::Build (*standard_values)(const model::IdealDesign& design, standard::Series series,
                                    bool combine, const standard::ChoiceRule& rule);
    // Whether standard_values reaches the exact optimum of the rule for the design.
    bool (*exact_search)(const model::IdealDesign& design, standard::Series series,
                         const standard::ChoiceRule& rule);
    // The rule's window when none is given, in the build's own terms.
    int default_window;
    // What the rule minimises, for the report: the slack's text in dB as %s, and a line
    // break where the line would run long.
    std::string_view rule_text;
    // What the window holds, for the report: its count as %d, then %s for a plural's "s".
    std::string_view window_text;
};

// Every build, the default first.
inline constexpr Topology TOPOLOGIES[] = {
    {BuildKind::ladder, "ladder", ideal_ladder, standard_ladder,
     [](const model::IdealDesign&, standard::Series, const standard::ChoiceRule&) {
         return true;  // each position on its own, every pair of its window tried
     },
     LADDER_WINDOW,
     "each position's smallest input error within %s dB of its smallest\nattenuation error",
     "%d series value%s on each side of each ideal value"},
    {BuildKind::string, "string", ideal_string, standard_string, string_search_exact, STRING_WINDOW,
     "the smallest worst input error within %s dB of the smallest worst\nattenuation error",
     "each R1 within %d series step%s of its ideal"},
    {BuildKind::relay, "relay", ideal_relay, nullptr, nullptr, 1, "", ""},
};

constexpr const Topology& topology_of(BuildKind kind) {
    for (const Topology& topology : TOPOLOGIES) {
        if (topology.kind == kind) {
            return topology;
        }
    }
    return TOPOLOGIES[0];
}

// The build's name gives it (exactly so); any other text gives nothing.
constexpr std::optional<BuildKind> parse_build(std::string_view name) {
    for (const Topology& topology : TOPOLOGIES) {
        if (topology.name == name) {
            return topology.kind;
        }
    }
    return std::nullopt;
}

// "ladder", "string" or "relay".
constexpr std::string_view build_name(BuildKind kind) {
    return topology_of(kind).name;
}

}  // namespace attenuator::topology
