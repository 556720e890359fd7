// The string build: the series arm is one string of resistors between adjacent switch
// contacts, s_n between contacts n - 1 and n, so R1(n) = s_2 + ... + s_n and every choice
// of a string resistor moves every later position. Each position has its own shunt R2(n).
#pragma once

#include <cstddef>

#include "standard/build_figures.h"
#include "standard/ideal_design.h"
#include "standard/series.h"

namespace attenuator::standard {

// How the string resistors are chosen. In every method each shunt is then the best one
// (see best_shunt) for the R1 that the chosen string really gives at its position, and
// position 1 gets the candidate nearest to its ideal shunt, as in the ladder.
enum class StringMethod {
    // Each s_n the candidate nearest to the ideal R1(n) - R1(n - 1).
    round_each,
    // Each s_n the candidate nearest to ideal R1(n) minus the sum chosen so far.
    track_sum,
    // A search over whole strings for the smallest largest |attenuation error| over the
    // positions. It starts from both methods above (and with pairs from the search without
    // pairs) and returns the best string of all it has seen, so never a worse one.
    search,
};

// Strings kept at each position by the search.
inline constexpr std::size_t DEFAULT_BEAM_WIDTH = 48;

// Chooses the string resistors and shunts of design from series (with pairs: each may
// also be two values joined, see append_candidates) by method and returns what they really
// do.
// The search is a beam search under a limit: at each position it grows every kept string by
// the candidates around the ideal string resistor, around the value that brings the sum
// back to the ideal R1(n), and around the values that reach an R1 for which a series shunt
// next to the ideal one is exact; it drops the strings whose error there exceeds the limit
// or whose R1(n) is more than one series step from the ideal, and keeps beam_width of the
// rest spread over that window. The limit is lowered by halvings on a log scale from the
// best worst error known; at the end the narrowest window (1/8, 1/4, 1/2 step) that still
// holds a string as good is taken, so R1 stays nearer its ideal. The result's worst error
// is never above that of round_each or track_sum, nor with pairs above the search without.
BuildFigures string_build(const IdealDesign& design, Series series, bool pairs,
                          StringMethod method = StringMethod::search,
                          std::size_t beam_width = DEFAULT_BEAM_WIDTH);

}  // namespace attenuator::standard
