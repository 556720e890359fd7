// format_fixed_8_4 against the MPFR reference on doubles from every binary exponent, with
// the rounding and carry cases drawn far more often than chance would.
#include <limits>

#include "differential_run.h"
#include "double_samples.h"
#include "mpfr_reference.h"
#include "report/number_format.h"

namespace attenuator::differential {
namespace {

std::optional<std::string> compare(double value) {
    char text[FIXED_TEXT_MAX];
    const std::string produced(text, format_fixed_8_4(value, text));
    const std::string expected = reference_fixed_8_4(value);
    if (produced == expected) {
        return std::nullopt;
    }
    return "format_fixed_8_4(" + hex_float(value) + ") gave \"" + produced + "\", expected \"" +
           expected + "\"";
}

// The values a generator may never hit exactly, checked on every run.
std::optional<std::string> compare_fixed_points() {
    constexpr double largest = std::numeric_limits<double>::max();
    constexpr double points[] = {0.0,
                                 -0.0,
                                 std::numeric_limits<double>::denorm_min(),
                                 -std::numeric_limits<double>::denorm_min(),
                                 1e14,
                                 -1e14,
                                 99999999999999.99,
                                 0.00005,
                                 0.99995,
                                 largest,
                                 -largest};
    for (const double value : points) {
        if (auto mismatch = compare(value)) {
            return mismatch;
        }
    }
    return std::nullopt;
}

}  // namespace
}  // namespace attenuator::differential

int main(int argc, char** argv) {
    using namespace attenuator::differential;
    const auto options = parse_run_options(argc, argv);
    if (!options) {
        return EXIT_STATUS_BAD_ARGUMENT;
    }
    if (auto mismatch = compare_fixed_points()) {
        std::printf("MISMATCH %s\n", mismatch->c_str());
        return EXIT_STATUS_MISMATCH;
    }
    return run_cases("format_fixed_8_4", *options,
                     [](std::mt19937_64& rng) { return compare(draw_report_double(rng)); });
}
