// The ideal constant source load design as a build of single parts, in the two ways
// builders solder it: a ladder (every position its own R1 and R2) or a string (one chain of
// series resistors tapped by the switch, every position its own R2).
#pragma once

#include <optional>
#include <vector>

#include "tolerance/build.h"

namespace attenuator::tolerance {

// One position's ideal values in ohms, as the program's ladder calculation gives them: R1 (0 for a
// wire), R2 (none for no shunt) and the string resistor between this position's contact and
// the one before, R1(n) - R1(n-1) computed without cancellation (0 at position 1).
struct IdealPosition {
    double r1 = 0.0;
    std::optional<double> r2;
    double string_resistor = 0.0;
};

// A ladder of single parts at the ideal values. Resistors in position order, each position's
// R1 (when not a wire) before its R2 (when it has one); position n's r1 lists its own R1.
Build ladder_build(double wiper_load, const std::vector<IdealPosition>& ideal);

// A string of single parts at the ideal values: resistors 0 ... N-2 are the string resistors
// of positions 2 ... N, then the R2 of each position that has one, in position order.
// Position n's r1 lists string resistors 2 ... n, so its R1 is the sum of the chain up to its
// tap. Throws std::invalid_argument unless position 1 is a wire and every later position has
// a positive finite string resistor.
Build string_build(double wiper_load, const std::vector<IdealPosition>& ideal);

}  // namespace attenuator::tolerance
