#include "formats/axis_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "formats/number_text.h"

namespace attenuator::formats {
namespace {

// significand x 10^exponent, the exact decimal read as the double nearest it: a tick is
// 0.3, never 3 x 0.1 = 0.30000000000000004.
double decimal_value(std::int64_t significand, int exponent) {
    char text[48];
    const int length =
        std::snprintf(text, sizeof text, "%llde%d", static_cast<long long>(significand), exponent);
    double value = 0.0;
    std::from_chars(text, text + length, value);
    return value;
}

}  // namespace

AxisScale value_scale(double low, double high, int target_ticks, double minimum_span,
                      int unit_exponent) {
    const double least_span =
        std::max(minimum_span, std::max(std::fabs(low), std::fabs(high)) * 1e-6);
    if (!(high - low >= least_span)) {
        const double middle = low / 2.0 + high / 2.0;
        low = middle - least_span / 2.0;
        high = middle + least_span / 2.0;
    }
    // The round step nearest the span's share of one interval (Heckbert's nice numbers).
    const double raw = (high - low) / std::max(target_ticks, 1);
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    const double fraction = raw / std::pow(10.0, exponent);
    std::int64_t mantissa = fraction < 1.5 ? 1 : fraction < 3.0 ? 2 : fraction < 7.0 ? 5 : 10;
    if (mantissa == 10) {
        mantissa = 1;
        ++exponent;
    }
    const double step = decimal_value(mantissa, exponent);
    // The nearest multiples outside the range, settled on the exact decimals.
    auto first = static_cast<std::int64_t>(std::floor(low / step));
    auto last = static_cast<std::int64_t>(std::ceil(high / step));
    while (decimal_value(first * mantissa, exponent) > low) {
        --first;
    }
    while (decimal_value((first + 1) * mantissa, exponent) <= low) {
        ++first;
    }
    while (decimal_value(last * mantissa, exponent) < high) {
        ++last;
    }
    while (last - 1 > first && decimal_value((last - 1) * mantissa, exponent) >= high) {
        --last;
    }
    AxisScale scale;
    for (std::int64_t k = first; k <= last; ++k) {
        scale.ticks.push_back(
            {decimal_value(k * mantissa, exponent),
             shortest_text(decimal_value(k * mantissa, exponent - unit_exponent))});
    }
    scale.low = scale.ticks.front().value;
    scale.high = scale.ticks.back().value;
    return scale;
}

AxisScale whole_scale(int first, int last, int max_ticks, bool named_place_behind) {
    // 1, 2, 5, 10, 20, 50 ...: the smallest whose ticks are few enough.
    int step = 1;
    for (int power = 1;; power *= 10) {
        const int candidates[] = {power, 2 * power, 5 * power};
        const int* chosen = std::find_if(std::begin(candidates), std::end(candidates), [&](int s) {
            // first itself, then the multiples of s in (first, last].
            return 1 + last / s - first / s <= max_ticks;
        });
        if (chosen != std::end(candidates)) {
            step = *chosen;
            break;
        }
    }
    // Labels stay apart: a multiple within half a step of first, or of the named place, is
    // left out.
    AxisScale scale{static_cast<double>(first), static_cast<double>(last), {}};
    scale.ticks.push_back({static_cast<double>(first), std::to_string(first)});
    for (int value = (first / step + 1) * step; value <= last; value += step) {
        if (2 * (value - first) > step && (!named_place_behind || 2 * (last + 1 - value) > step)) {
            scale.ticks.push_back({static_cast<double>(value), std::to_string(value)});
        }
    }
    return scale;
}

}  // namespace attenuator::formats
