// The builds the program designs, each a topology of its own: its name, its ideal build and
// its choice of standard values. Adding a build is adding its files and its entry here.
#pragma once

#include <optional>
#include <string_view>

#include "model/build.h"
#include "model/ideal_design.h"
#include "standard/value_set.h"
#include "topology/ladder_topology.h"
#include "topology/relay_search.h"
#include "topology/relay_topology.h"
#include "topology/standard_choice.h"
#include "topology/string_topology.h"

namespace attenuator::topology {

enum class BuildKind { ladder, string, relay };

// What the rule minimises over a whole build, for the report (see Topology::rule_text).
inline constexpr std::string_view WORST_OVER_BUILD_RULE =
    "the smallest worst input error within %s dB of the smallest worst\nattenuation error";

// A window of series values around each ideal value (see Topology::window_text).
inline constexpr std::string_view EACH_SIDE_WINDOW =
    "%d %s value%s on each side of each ideal value";

// A kind of resistor of a build as the parts list names it where it says where a value
// goes: in CSV and JSON as the columns of the positions name it, and in the report.
struct RoleName {
    std::string_view column;
    std::string_view label;
};

struct Topology {
    BuildKind kind;
    std::string_view name;  // as --build takes it
    // The build of the design's ideal values. The relay build's design is its own
    // (relay_design), whose positions are its codes.
    model::Build (*ideal)(const model::IdealDesign& design);
    // Its choice of standard values.
    StandardChoice (*standard_values)(const model::IdealDesign& design,
                                      const standard::ValueSet& series, bool combine,
                                      const standard::ChoiceRule& rule);
    // The rule's window when none is given, in the build's own terms.
    int default_window;
    // What the rule minimises, for the report: the slack's text in dB as %s, and a line
    // break where the line would run long.
    std::string_view rule_text;
    // What the window holds, for the report: its count as %d, the values' kind ("series",
    // "stock") as %s, then %s for a plural's "s".
    std::string_view window_text;
    // A rotary build's wiring of its series deck (deck A), for the report, and the heading
    // of its series resistors, between which points each goes; empty for the relay build,
    // which is wired by stages.
    std::string_view series_deck_wiring;
    std::string_view series_heading;
    // The names of its series and its shunt resistors in the parts list.
    RoleName series_role;
    RoleName shunt_role;
};

// Every build, the default first.
inline constexpr Topology TOPOLOGIES[] = {
    {BuildKind::ladder,
     "ladder",
     ideal_ladder,
     [](const model::IdealDesign& design, const standard::ValueSet& series, bool combine,
        const standard::ChoiceRule& rule) {
         // Each position on its own, every pair of its window tried: always exact.
         return StandardChoice{standard_ladder(design, series, combine, rule),
                               standard::Search::exact};
     },
     LADDER_WINDOW,
     "each position's smallest input error within %s dB of its smallest\nattenuation error",
     EACH_SIDE_WINDOW,
     "Deck A: its wiper to the output, each R1 from the input to its contact.\n",
     "R1 (input to A)",
     {"r1", "R1"},
     {"r2", "R2"}},
    {BuildKind::string,
     "string",
     ideal_string,
     standard_string,
     STRING_WINDOW,
     WORST_OVER_BUILD_RULE,
     "each R1 within %d %s step%s of its ideal",
     "Deck A: its wiper to the output, the input on contact 1, and each string\n"
     "resistor d-R1 from the contact above (n - 1) to its own (n).\n",
     "d-R1 (A above to A)",
     {"d_r1", "d-R1"},
     {"r2", "R2"}},
    {BuildKind::relay,
     "relay",
     ideal_relay,
     [](const model::IdealDesign& design, const standard::ValueSet& series, bool combine,
        const standard::ChoiceRule& rule) {
         const RelayChoice choice = choose_relay_values(design, series, combine, rule);
         return StandardChoice{
             relay_choice_build(design, choice),
             choice.exact ? standard::Search::exact : standard::Search::beyond_work};
     },
     RELAY_WINDOW,
     WORST_OVER_BUILD_RULE,
     EACH_SIDE_WINDOW,
     "",
     "",
     {"series", "series"},
     {"shunt", "shunt"}},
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
