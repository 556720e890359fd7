// Doubles drawn where "%8.4f" goes wrong when it goes wrong: every binary exponent, the
// halfway points of the fourth decimal and of the 18th significant digit, the carries
// near powers of ten, the 1e14 boundary, the top of the range, both signs and zeros.
#pragma once

#include <random>

namespace attenuator::differential {

// One finite double from a mix of the kinds above, negative half of the time.
double draw_report_double(std::mt19937_64& rng);

}  // namespace attenuator::differential
