// Which answers parameter entry accepts. The real bounds are exclusive at both ends, the
// step count bounds inclusive.
#pragma once

#include <cstdint>

#include "ladder/attenuator_design.h"

namespace attenuator {

// RESISTANCE_BOUND (kOhm, source and wiper load) and MAX_STEPS come with the ladder.
inline constexpr double STEP_DB_BOUND = 20.0;  // dB per step

// value > 0 first, then value < bound: both must hold.
constexpr bool resistance_accepted(double value) {
    return value > 0.0 && value < RESISTANCE_BOUND;
}
constexpr bool step_db_accepted(double value) {
    return value > 0.0 && value < STEP_DB_BOUND;
}
// Checked on the full value read, so no count outside 1 ... MAX_STEPS passes.
constexpr bool step_count_accepted(std::int32_t value) {
    return value >= 1 && value <= MAX_STEPS;
}

}  // namespace attenuator
