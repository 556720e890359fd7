// What the resistors of a build dissipate with a signal on its input: the signal's level in
// volts rms across the attenuator's input (the source's output), the source's own
// resistance left out, so the figures hold for any source that keeps that level. Watts.
#pragma once

#include <array>
#include <vector>

#include "model/build.h"

namespace attenuator::model {

// The power in each piece of a part: its one piece, or the two of a joined pair; the second
// is 0 for a single part.
using PiecePowers = std::array<double, 2>;

// The power in every piece of build (by part index) with the switch at position and level
// volts rms across the input; parts the position does not use carry none. In a section the
// series parts carry one current and the shunt has the section's output across it; a
// series pair's pieces share its current and a parallel pair's its voltage. A grounded
// position's short takes what its last section passes. Throws std::invalid_argument for a
// position whose input is itself a short (a grounded chain without series resistance).
std::vector<PiecePowers> position_power(const Build& build, const Position& position,
                                        double level_v);

// The most every piece takes over all the positions of build.
std::vector<PiecePowers> largest_power(const Build& build, double level_v);

}  // namespace attenuator::model
