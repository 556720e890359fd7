// Resistance values written the way resistors are marked and listed: three significant
// figures and a multiplier letter in place of the decimal point's thousands.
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

// A resistor as the parts list and the tables write it: its value, or its two parts joined
// as "4.70k + 220" or "10.0k || 47.0k", in ASCII
// as the report is.
std::string resistor_marking(const model::Resistor& resistor);

}  // namespace attenuator::standard
