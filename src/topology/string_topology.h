// The string build: the series arm is one string of resistors between adjacent switch
// contacts, s_n between contacts n - 1 and n, so R1(n) = s_2 + ... + s_n and every choice
// of a string resistor moves every later position. Each position has its own shunt R2(n).
// A mute position, the last when there is one, is the end of the string: its link (ideally
// S x 10^(-A / 20) behind the loss A of the position before) runs from the last contact to
// a contact tied to ground, so its R1 is the whole string, it has no shunt, and the source
// sees that R1 alone.
#pragma once

#include "model/build.h"
#include "model/ideal_design.h"
#include "standard/selection.h"
#include "standard/value_set.h"
#include "topology/standard_choice.h"

namespace attenuator::topology {

// The design as a string of single parts at the ideal values: the string resistors of
// positions 2 ... N first, then the R2 of each position that has one, in position order; a
// mute position grounded, with its link and no shunt. Throws std::invalid_argument unless
// position 1 is a wire and every later position has a positive finite string resistor, and
// only the last position, after at least one other, is a mute one.
model::Build ideal_string(const model::IdealDesign& design);

// The string of values from series (with combine: each may also be two values joined, see
// append_candidates), position by position its string resistor and then its shunt, chosen by
// the rule for the worst position: of the strings whose worst |attenuation error| is within
// rule.slack_db of the smallest, the one whose worst input deviation is smallest. The
// window: every R1(n) within rule.window series steps of its ideal.
// Strings of single values are the exact optimum of the rule in the window (see
// exact_string_search.h), each shunt any series value, where the design lies within the
// exact search's bound; the choice says whether it does. Beyond it, and for strings with pairs, a
// beam search under a limit: at each position it grows every kept string by the candidates around
// the ideal string resistor, around the value that brings the sum back to the ideal R1(n), and
// around the values that reach an R1 for which a series shunt next to the ideal one is exact; it
// drops the strings that leave a position beyond the limit or R1(n) outside the window, and keeps a
// fixed number of the rest spread over the window. The limit, first on the attenuation error and
// then on the input deviation, is lowered by halvings on a log scale from the best worst error
// known. It starts from the two simple strings (each s_n nearest to its ideal; each s_n nearest to
// what brings the sum back to the ideal R1(n)), and with pairs from the string of single values,
// and never returns a worse string than those. Behind the R1 it gives a position, its shunt is one
// of the candidates around the shunt that would be exact there. With combine, a string with pairs
// is taken only where no string of single values comes within the slack of its worst error, or
// where it lowers the worst input deviation by more than standard::PAIR_MARGIN_PERCENT of the
// source load. Position 1 (the wire) gets the rule's choice around its ideal shunt. With the worst
// errors settled, each shunt is a single value where one keeps within them, and then the one with
// the smallest error. A mute position counts by its input deviation |R1 - S| alone (see
// standard::mute_score), never by attenuation: it has no loss to miss, so the worst attenuation
// error is the other positions', while the worst input deviation is over every position. Its
// R1 keeps within the window of its ideal S like any other; it gets no shunt and is built
// grounded. Throws std::invalid_argument as ideal_string does for a mute position not last.
StandardChoice standard_string(const model::IdealDesign& design, const standard::ValueSet& series,
                               bool combine, const standard::ChoiceRule& rule);

// The string's window when none is given: R1(n) within one series step of its ideal.
inline constexpr int STRING_WINDOW = 1;

}  // namespace attenuator::topology
