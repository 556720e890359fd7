// Independent references for the report's number conversions, computed with GNU MPFR from
// the rules themselves rather than from the production code's way of meeting them.
#pragma once

#include <cstdint>
#include <string>

namespace attenuator::differential {

// "%8.4f" of value by the report's rule: below 1e14 the exact value rounded to four
// decimals, ties to even; from 1e14 on its 18 significant digits rounded to nearest
// (ties to even) and zeros in every later position; a minus sign when the sign bit is
// set; right-aligned in 8 columns. value must be finite.
std::string reference_fixed_8_4(double value);

// The number at the front of text by the entry grammar, with M x 10^(P - min(D, 18))
// rounded once by MPFR and the saturations applied. text may hold any bytes but NUL.
double reference_parse_real(const std::string& text);

// The integer at the front of text: white space, one sign, digits; saturated at the
// 32-bit limits; 0 without a digit.
std::int32_t reference_parse_long(const std::string& text);

// MPFR keeps caches for each thread that only a call frees: arranges that call for the
// end of the calling thread. Each function here that uses MPFR calls it.
void free_mpfr_caches_at_thread_exit();

}  // namespace attenuator::differential
