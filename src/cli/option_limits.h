// The ranges the command line takes for the values of its options.
#pragma once

#include <cstdint>
#include <limits>

#include "command_design/design_request.h"
#include "standard/series.h"
#include "tolerance/monte_carlo.h"

namespace attenuator::cli {

// The source and the wiper load over the range that the standard series cover, both ends
// included; the dialogue keeps its own limits.
inline constexpr double RESISTANCE_LOWEST_OHM = standard::LOWEST_VALUE;
inline constexpr double RESISTANCE_HIGHEST_OHM = standard::HIGHEST_VALUE;

// The smallest step the command line takes, in dB: the least that the analyses take.
using command_design::STEP_DB_LOWEST;

// The rule's slack, in dB, both ends included: beyond the top every candidate of a window
// lies within it anyway. The window, in the build's own terms (series values or steps).
inline constexpr double SLACK_DB_HIGHEST = 20.0;
inline constexpr int WINDOW_MAX = 10;

// Limits of the further options; the largest count of trials is the analysis' own.
inline constexpr int CHANNELS_MAX = 1000;
// The parts list's signal level in volts rms, both ends included: from a phono cartridge's
// to well above a power amplifier's output.
inline constexpr double LEVEL_LOWEST_V = 1e-3;
inline constexpr double LEVEL_HIGHEST_V = 1000.0;
inline constexpr std::int32_t TRIALS_MIN = 100;
static_assert(tolerance::MAX_TRIALS <=
              static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
inline constexpr auto TRIALS_MAX = static_cast<std::int32_t>(tolerance::MAX_TRIALS);
// Threads for the analyses: more than a machine has only share its cores.
inline constexpr std::int32_t THREADS_MAX = 1024;

}  // namespace attenuator::cli
