// parse_real and parse_long against the independent references on typed answers drawn
// from the whole grammar, bit for bit; parse_real must also leave the floating-point
// exception flags clear, since the program traps on them.
#include <bit>
#include <cfenv>
#include <cinttypes>
#include <cstdio>

#include "differential_run.h"
#include "entry/number_reading.h"
#include "mpfr_reference.h"
#include "number_texts.h"

namespace attenuator::differential {
namespace {

// Reading a number raises no floating-point exception; underflow is looked for too, though the
// program lets it pass, because a reader that raises it computed where it need not.
constexpr int EXCEPTIONS_LOOKED_FOR = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW;

std::string describe_real(double value) {
    char bits[24];
    std::snprintf(bits, sizeof bits, "%016" PRIx64, std::bit_cast<std::uint64_t>(value));
    return hex_float(value) + " (bits " + bits + ")";
}

std::optional<std::string> compare_real(const std::string& text) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const double produced = attenuator::parse_real(text.c_str());
    const int raised = std::fetestexcept(EXCEPTIONS_LOOKED_FOR);
    const double expected = reference_parse_real(text);
    if (std::bit_cast<std::uint64_t>(produced) != std::bit_cast<std::uint64_t>(expected)) {
        return "parse_real(" + quoted_bytes(text) + ") gave " + describe_real(produced) +
               ", expected " + describe_real(expected);
    }
    if (raised != 0) {
        return "parse_real(" + quoted_bytes(text) + ") raised floating-point exceptions " +
               std::to_string(raised);
    }
    return std::nullopt;
}

std::optional<std::string> compare_long(const std::string& text) {
    const std::int32_t produced = attenuator::parse_long(text.c_str());
    const std::int32_t expected = reference_parse_long(text);
    if (produced == expected) {
        return std::nullopt;
    }
    return "parse_long(" + quoted_bytes(text) + ") gave " + std::to_string(produced) +
           ", expected " + std::to_string(expected);
}

// Every case reads one number text both ways and one integer text as an integer.
std::optional<std::string> compare_case(std::mt19937_64& rng) {
    const std::string number = draw_number_text(rng);
    if (auto mismatch = compare_real(number)) {
        return mismatch;
    }
    if (auto mismatch = compare_long(number)) {
        return mismatch;
    }
    return compare_long(draw_integer_text(rng));
}

}  // namespace
}  // namespace attenuator::differential

int main(int argc, char** argv) {
    using namespace attenuator::differential;
    const auto options = parse_run_options(argc, argv);
    if (!options) {
        return EXIT_STATUS_BAD_ARGUMENT;
    }
    return run_cases("parse_real and parse_long", *options, compare_case);
}
