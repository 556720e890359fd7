// parse_long on any bytes, of any length, against the 64-bit reference: in particular it
// never wraps however many digits come.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "entry/number_reading.h"
#include "fuzz_input.h"
#include "mpfr_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = attenuator::fuzz::terminated_copy(data, size);
    const std::int32_t produced = attenuator::parse_long(text.get());
    const std::int32_t expected = attenuator::differential::reference_parse_long(text.get());
    if (produced != expected) {
        std::fprintf(stderr, "parse_long gave %d, the reference %d\n", produced, expected);
        std::abort();
    }
    return 0;
}
