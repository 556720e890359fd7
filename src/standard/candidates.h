// The standard resistors worth trying for one ideal resistance: the nearest single values
// and, with combining on, pairs joined in series or in parallel that come closer.
#pragma once

#include <vector>

#include "model/resistor.h"
#include "standard/value_set.h"

namespace attenuator::standard {

// How many series values on each side of an ideal the string build tries as one resistor.
inline constexpr std::size_t SINGLES_PER_SIDE = 2;

// How many values next to the ideal are tried as the main value of a pair; the second
// value then trims the remainder, which is why it is looked up around the exact trim.
inline constexpr std::size_t PAIR_MAINS = 3;

// Appends to out (without clearing it) the candidates for ideal, in this order:
// - the single values of values_around(series, ideal, per_side), ascending: the per_side
//   nearest below, the ideal itself if it is a series value, the per_side nearest above;
// - with combine: series pairs a + b, a one of the PAIR_MAINS values just below ideal and b
//   one of values_around(ideal - a, per_side); parallel pairs a || b, a one of the
//   PAIR_MAINS values just above ideal and b one of the values around (per_side on each
//   side) the value that completes it, ideal a / (a - ideal). A pair's first is a, its
//   second b.
// Every value used is a series value; nothing is clipped, so an ideal outside the range
// gets the values at the nearer end (and pairs that may reach beyond it).
void append_candidates(const ValueSet& series, double ideal, bool combine, std::size_t per_side,
                       std::vector<model::Resistor>& out);

// The same candidates in a new vector.
std::vector<model::Resistor> candidates(const ValueSet& series, double ideal, bool combine,
                                        std::size_t per_side = SINGLES_PER_SIDE);

// The candidate (per_side SINGLES_PER_SIDE) whose value is nearest to ideal (smallest
// |value - ideal|), the earlier one of the order above on a tie, so a single value wins
// over a pair of the same value.
model::Resistor nearest_resistor(const ValueSet& series, double ideal, bool combine);

}  // namespace attenuator::standard
