// The tolerance band every part of a build is taken to lie in: ±P % of its value.
#pragma once

#include <stdexcept>
#include <string>

namespace attenuator::tolerance {

// The widest band check_tolerance takes, in percent: a whole number, as its message writes it.
inline constexpr double MAX_TOLERANCE_PERCENT = 20.0;

// Throws std::invalid_argument unless 0 < percent <= MAX_TOLERANCE_PERCENT.
inline void check_tolerance(double percent) {
    static_assert(MAX_TOLERANCE_PERCENT == static_cast<int>(MAX_TOLERANCE_PERCENT));
    if (!(percent > 0.0 && percent <= MAX_TOLERANCE_PERCENT)) {
        throw std::invalid_argument("the tolerance must be above 0 and at most " +
                                    std::to_string(static_cast<int>(MAX_TOLERANCE_PERCENT)) +
                                    " percent");
    }
}

}  // namespace attenuator::tolerance
