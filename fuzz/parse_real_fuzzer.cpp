// parse_real on any bytes, of any length, against the MPFR reference bit for bit: beyond
// the field's 17 characters this reaches the cut to 18 significant digits and the
// exponent saturation.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "entry/number_reading.h"
#include "fuzz_input.h"
#include "mpfr_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = attenuator::fuzz::terminated_copy(data, size);
    const double produced = attenuator::parse_real(text.get());
    // The reader stops at the first NUL, so the reference reads the same prefix.
    const double expected = attenuator::differential::reference_parse_real(text.get());
    if (std::bit_cast<std::uint64_t>(produced) != std::bit_cast<std::uint64_t>(expected)) {
        std::fprintf(stderr, "parse_real gave %a, the reference %a\n", produced, expected);
        std::abort();
    }
    return 0;
}
