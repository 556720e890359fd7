// The values a choice of standard resistors takes its parts from: a preferred-number series,
// or the marked values of the resistors a builder has on hand.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "standard/series.h"

namespace attenuator::standard {

class ValueSet {
  public:
    // Every value of series; a series is a value set wherever one is taken.
    ValueSet(Series series);  // NOLINT(google-explicit-constructor)

    // The distinct values among values (each in [LOWEST_VALUE, HIGHEST_VALUE], at least
    // one), ascending. Throws std::invalid_argument otherwise.
    static ValueSet of_values(std::vector<double> values);

    std::span<const double> values() const { return values_; }

    // The series, where the set is one.
    std::optional<Series> series() const { return series_; }

    // The ratio between neighbouring values less 1, as a window in steps counts them: the
    // series' own step, or, for a set of values of one's own, its widest gap between
    // neighbours, so that a window of one step reaches a neighbour from anywhere between its
    // values; at most 1 (a factor of two, also a single value's), which keeps a window's
    // reach within a few times its ideal.
    double step() const { return step_; }

    // Every value is a whole number of hundredths of an ohm, as the series values are.
    bool whole_hundredths() const { return whole_hundredths_; }

  private:
    ValueSet() = default;

    std::optional<Series> series_;
    std::shared_ptr<const std::vector<double>> owned_;  // a set of one's own; copies share it
    std::span<const double> values_;
    double step_ = 0.0;
    bool whole_hundredths_ = true;
};

// The values of a set around one resistance.
struct Neighbourhood {
    // Ascending and contiguous in the set's values: up to per_side values below ohms, the
    // value equal to ohms if the set has it, up to per_side values above. Fewer at the ends
    // of the set; beyond them, the per_side values at the end that is nearer.
    std::span<const double> values;
    // ohms lies outside [LOWEST_VALUE, HIGHEST_VALUE], the values a builder can buy (or is
    // NaN, and values is empty).
    bool out_of_range = false;
};

// The values of set around ohms; see Neighbourhood. per_side is at least 1.
Neighbourhood values_around(const ValueSet& set, double ohms, std::size_t per_side = 2);

}  // namespace attenuator::standard
