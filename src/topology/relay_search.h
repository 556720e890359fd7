// The relay build's standard values, chosen together for the whole code table: a code adds
// the errors of every stage it switches in, and each stage loads the ones in front of it, so
// a value rounded on its own can be a poor choice for the codes that combine it with others.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/build.h"
#include "model/ideal_design.h"
#include "standard/selection.h"
#include "standard/value_set.h"
#include "topology/relay_topology.h"

namespace attenuator::topology {

// The relay build's window when none is given: each resistor within two series values of
// its ideal, as in the ladder, and for the same reason.
inline constexpr int RELAY_WINDOW = 2;

// The work each of the search's passes may do, in chain figures evaluated (one stage in
// front of one code of the chain behind it); beyond it a pass gives the best it found. A
// 6-stage design in E24 with pairs takes about a million in all; this is about half a second.
inline constexpr std::int64_t RELAY_SEARCH_WORK = 20'000'000;

struct RelayChoice : RelayValues {
    bool exact = true;  // the search ran to its end
};

// The worst figures over the codes of a choice: the largest |attenuation error| in dB and
// the largest |input - source| in ohms, as the rule compares them.
struct RelayWorst {
    double attenuation_db = 0.0;
    double input_ohm = 0.0;
};

// The worst figures of choice for design, in the natural order; the same figures as the
// build's responses give.
RelayWorst relay_worst(const model::IdealDesign& design, const RelayChoice& choice);

// Each value rounded on its own: the nearest candidate (standard::nearest_resistor).
RelayChoice rounded_relay(const model::IdealDesign& design, const standard::ValueSet& series,
                          bool combine);

// The values from series for a relay design (relay_design), each resistor one of the
// candidates of append_candidates within rule.window series values of its ideal, chosen by
// the rule for the worst code: of the choices whose worst |attenuation error| is within
// rule.slack_db of the smallest, the one with the smallest worst input deviation, then the
// smaller worst error. The stages keep the natural order. A mute position adds no resistor,
// and the rule weighs the codes alone.
// A branch and bound from the load end (the termination, then the stages from the output to
// the input): a code that switches in only stages already chosen has its final figures, so
// the worst over those codes bounds every way of completing the chain, as does, for each
// stage still to choose, the best its code alone can do. Exact unless the work runs past
// RELAY_SEARCH_WORK; never worse under the rule than rounded_relay.
// With combine, the choice with pairs is taken only where no choice of single values comes
// within the slack of its worst error, or where it lowers the worst input deviation by more
// than standard::PAIR_MARGIN_PERCENT of the source load.
RelayChoice choose_relay_values(const model::IdealDesign& design, const standard::ValueSet& series,
                                bool combine, const standard::ChoiceRule& rule);

// The build of a choice in the natural order.
model::Build relay_choice_build(const model::IdealDesign& design, const RelayChoice& choice);

}  // namespace attenuator::topology
