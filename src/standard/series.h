// The IEC 60063 preferred-number series E6 ... E192 and the resistor values they give from
// 1 ohm to 10 megohm, the range a builder can buy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace attenuator::standard {

enum class Series { e6, e12, e24, e48, e96, e192 };

// Every series, coarsest first.
inline constexpr Series ALL_SERIES[] = {Series::e6,  Series::e12, Series::e24,
                                        Series::e48, Series::e96, Series::e192};

// The range of values series_values holds, in ohms, both ends included.
inline constexpr double LOWEST_VALUE = 1.0;
inline constexpr double HIGHEST_VALUE = 10.0e6;

// "E24" or "e24" (any letter case, nothing around it) gives Series::e24; any other text
// gives nothing.
std::optional<Series> parse_series(std::string_view name);

// "E6", "E12", "E24", "E48", "E96" or "E192".
std::string_view series_name(Series series);

// The published base values of one decade in hundredths, ascending, from 100 (1.0) to the
// last below 1000: E6, E12 and E24 with their historic two-figure values, E48, E96 and
// E192 with three figures. Their count is the series number.
std::span<const std::uint16_t> base_values(Series series);

// Every value of the series in ohms, ascending: the base values of each decade 1 ohm ...
// 1 megohm and then 10 megohm itself. Each is the double nearest to its decimal value, so
// its shortest round-trip text reads as the published figure (4.7 ohm is 470 / 100.0).
std::span<const double> series_values(Series series);

// The ratio between neighbouring values of a series of n values a decade, less 1:
// 10^(1/n) - 1, a series step (the published two-figure values keep to it only roughly).
double series_step(Series series);

// LOWEST_VALUE <= ohms <= HIGHEST_VALUE; false for NaN.
bool in_range(double ohms);

}  // namespace attenuator::standard
