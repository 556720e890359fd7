// The ladder build: a two-deck switch, every position with its own R1 on the series deck
// and its own R2 on the shunt deck, so each position's pair of values stands on its own.
#pragma once

#include "model/build.h"
#include "model/ideal_design.h"
#include "standard/selection.h"
#include "standard/value_set.h"

namespace attenuator::topology {

// The candidates of the ladder lie within this many series values on each side of the ideal.
// Two, not more: a wider window finds, in the coarse series, pairs far from the ideal that
// meet the attenuation by chance, and the slack is counted from those while they load the
// source badly (E24, sixteen designs: the median of their worst input errors is 16 % with
// two, 27 % with three).
inline constexpr int LADDER_WINDOW = 2;

// The design as a ladder of single parts at the ideal values: position by position its R1
// (when not the wire) and then its R2 (when it has one); a mute position is R1 alone with
// its output grounded.
model::Build ideal_ladder(const model::IdealDesign& design);

// The ladder of values from series, in the same order of parts. Each position on its own
// is the rule's choice (see standard::choose, with the rule's slack) among every R1 of
// append_candidates(ideal R1, rule.window) with every R2 of append_candidates(ideal R2,
// rule.window): the window is rule.window series values on each side of each ideal value,
// and with combine the pairs built around them. Position 1 keeps its R1 a wire, and a
// position without a shunt has no R2; every choice is scored with the load attached. A mute
// position's R1 is chosen by the input alone (standard::mute_score), the output grounded.
model::Build standard_ladder(const model::IdealDesign& design, const standard::ValueSet& series,
                             bool combine, const standard::ChoiceRule& rule);

}  // namespace attenuator::topology
