// Resistors and their figures written the way parts are marked, ordered and listed: three
// significant figures and a multiplier letter for the thousands, in ASCII.
#pragma once

#include <string>

#include "model/resistor.h"

namespace attenuator::standard {

// ohms rounded once, correctly (to nearest, a tie to even), to three significant figures
// and written with the multiplier that leaves one to three digits before the point:
// 1.00, 10.0, 47.5, 105, 4.70k, 2.94k, 105k, 1.00M, 10.0M, 1.00G. A value that rounds up to
// the next power of ten moves to the next multiplier (999.6 gives 1.00k). Below 1 ohm the
// figures follow "0." (0.470, 0.0100); 0 gives "0". ohms must be finite and not negative.
std::string resistor_marking(double ohms);

// A resistor as the tables write it: its value, or its two parts joined as "4.70k + 220" or
// "10.0k || 47.0k".
std::string resistor_marking(const model::Resistor& resistor);

// The code a resistor is ordered and marked by (IEC 60062): ohms rounded as
// resistor_marking rounds them, the multiplier letter R, k, M or G in place of the decimal
// point, and no zeros at the end: 4R7, 56R, 100R, 1k02, 2k2, 10k, 1M, 10M; below 1 ohm R47,
// R047. ohms must be positive and finite.
std::string order_code(double ohms);

// The shortest code of order_code's form that reads back as exactly ohms, with every figure
// it needs: 10k, 4k7, 100R, 1R25, 12k345678. ohms must be positive and finite.
std::string resistance_code(double ohms);

// A power in watts, rounded as resistor_marking rounds, with the prefix p, n, u, m, none, k
// or M that leaves one to three digits before the point, and the unit: 1.00pW, 47.5uW,
// 400uW, 1.20mW, 4.00W; "<1pW" for less than that (0 among it). watts must be finite and
// not negative.
std::string power_marking(double watts);

}  // namespace attenuator::standard
