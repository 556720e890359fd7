// The exact search for a string of single series values. Every series value from 1 ohm up
// is a whole number of hundredths of an ohm, so every running sum R1(n) is an exact integer:
// a dynamic programme over the sums a position's window allows, position by position,
// keeps for each sum the smallest worst error of the strings that reach it. The rule takes
// three such passes: the smallest worst attenuation error W; within a limit (W plus the
// slack) the smallest worst input deviation M; within both, the smallest worst attenuation
// error again, so that a tie on the input goes to the better attenuation. A mute position (the
// last, the string's end tied to ground) has no loss to miss: it counts in M alone, by
// |R1 - S| (standard::mute_score).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/ideal_design.h"
#include "model/resistor.h"
#include "standard/value_set.h"

namespace attenuator::topology {

// The work the exact search may take, in steps: each sum times the values that reach it, and
// its shunts as COST_WORK more. At the bound, under a second on one core of today's machines
// and 6.7 million sums (about 70 MB) at most. A design beyond it (a large source load, or a wide
// window) gets the beam search instead.
inline constexpr std::uint64_t EXACT_WORK_BOUND = 4'000'000'000;

// What weighing one sum's shunts costs beside a value reaching it: a few logarithms against
// a vector lane's minimum, as measured.
inline constexpr std::uint64_t COST_WORK = 600;

// The R1 values a string's window allows at a position: within window series steps (see
// standard::ValueSet::step) of the ideal, down to the wire at most.
struct R1Window {
    double low = 0.0;
    double high = 0.0;
};
R1Window r1_window(double ideal_r1, const standard::ValueSet& series, int window);

struct ExactString {
    std::vector<model::Resistor> string;                 // s_2 ... s_N, single values
    std::vector<std::optional<model::Resistor>> shunts;  // R2 of positions 2 ... N; none: no shunt
    double worst_attenuation_db = 0.0;  // over positions 2 ... N, a mute one (no loss) aside
    double worst_input_ohm = 0.0;       // the largest |input - source| over them, mute included
};

class ExactStringSearch {
  public:
    // The sums of position n are those within window series steps of the ideal R1(n):
    // ideal (1 - window x step) <= R1 <= ideal (1 + window x step), step the series' ratio
    // between neighbours less 1. Each shunt may be any series value (or none where the
    // ideal position has none); a mute position has none, and its R1 = S lies in its window
    // as any other. design has at least two positions.
    ExactStringSearch(const model::IdealDesign& design, const standard::ValueSet& series,
                      int window);

    // The work the search takes (see EXACT_WORK_BOUND).
    std::uint64_t work() const { return work_; }

    // The sums it keeps, over all positions.
    std::uint64_t sums() const { return sums_; }

    // The smallest worst |attenuation error| of the strings in the window; none if no
    // string of series values keeps every R1 within it.
    std::optional<double> least_worst_attenuation();

    // Of the strings whose every position has a shunt within attenuation_limit (at least
    // least_worst_attenuation(), which is worked out first if it has not been), one with the
    // smallest worst input deviation; of those one with the smallest worst |attenuation error|;
    // each shunt the one with the smallest |attenuation error| within both. Ties go to the sums
    // nearest their ideal.
    ExactString settled(double attenuation_limit);

    // A string with least_worst_attenuation() (known and not none): s_2 ... s_N.
    std::vector<model::Resistor> least_string() const;

  private:
    struct Level {
        std::int64_t first = 0;            // the first sum, in units
        std::int64_t last = 0;             // the last sum, in units (last >= first)
        std::vector<std::int64_t> values;  // the string values that reach it, in units
        std::vector<double> best;          // the best worst error of a string reaching a sum
        std::int64_t live_first = 0;       // the range of sums with a finite best
        std::int64_t live_last = -1;
    };

    template <class Cost>
    double run(Cost cost, double bound);
    std::vector<std::int64_t> backtrack(double optimum) const;
    double sum_ohm(std::int64_t units) const;
    std::vector<model::Resistor> string_of(const std::vector<std::int64_t>& sums) const;
    class Shunts;
    std::vector<Shunts> shunts_within(double attenuation_limit) const;

    const model::IdealDesign& design_;
    std::vector<double> values_;  // every series value, ascending
    std::vector<double> loaded_;  // each value in parallel with the load, ascending
    std::int64_t unit_ = 1;       // hundredths of an ohm in one unit of sum
    std::vector<Level> levels_;   // one per position, the first (the wire) at sum 0
    std::vector<double> padded_;  // the previous position's live sums, padded
    std::uint64_t work_ = 0;
    std::uint64_t sums_ = 0;
    std::optional<double> least_;           // least_worst_attenuation(), once known
    std::vector<std::int64_t> least_path_;  // a string that has it, its sums by position
};

}  // namespace attenuator::topology
