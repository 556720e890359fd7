/*
 * Keeps the base values of the preferred-number series as constant tables and expands them, on
 * first use, into sorted lists of resistances. base_values picks the table of a series, and
 * all_values runs it through the decades with decade_value, adds the 10 megohm end and keeps the
 * lists for the rest of the program, so the spans from series_values stay valid. parse_series
 * compares against series_name, so the two cannot disagree on a spelling. The number of an
 * enumerator is its index into the lists, so Series has to count up from zero without gaps and
 * ALL_SERIES has to name each enumerator.
 */
#include "standard/series.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace attenuator::standard {

namespace {

// IEC 60063 as published. E6 ... E24 keep their historic values (2.7 ... 4.7, 8.2, 9.1),
// which differ from the rounded powers of ten; E192 has 9.20 where the formula gives 9.19.
constexpr std::uint16_t E6[] = {100, 150, 220, 330, 470, 680};
// E6 is every second value of E12, and E12 every second value of E24.
constexpr std::uint16_t E12[] = {100, 120, 150, 180, 220, 270, 330, 390, 470, 560, 680, 820};
constexpr std::uint16_t E24[] = {100, 110, 120, 130, 150, 160, 180, 200, 220, 240, 270, 300,
                                 330, 360, 390, 430, 470, 510, 560, 620, 680, 750, 820, 910};
// E48 is every second value of E96, and E96 every second value of E192, so these tables have to
// change together. E24 is no part of them: 270 falls between 267 and 271 in E192.
constexpr std::uint16_t E48[] = {100, 105, 110, 115, 121, 127, 133, 140, 147, 154, 162, 169,
                                 178, 187, 196, 205, 215, 226, 237, 249, 261, 274, 287, 301,
                                 316, 332, 348, 365, 383, 402, 422, 442, 464, 487, 511, 536,
                                 562, 590, 619, 649, 681, 715, 750, 787, 825, 866, 909, 953};
constexpr std::uint16_t E96[] = {
    100, 102, 105, 107, 110, 113, 115, 118, 121, 124, 127, 130, 133, 137, 140, 143,
    147, 150, 154, 158, 162, 165, 169, 174, 178, 182, 187, 191, 196, 200, 205, 210,
    215, 221, 226, 232, 237, 243, 249, 255, 261, 267, 274, 280, 287, 294, 301, 309,
    316, 324, 332, 340, 348, 357, 365, 374, 383, 392, 402, 412, 422, 432, 442, 453,
    464, 475, 487, 499, 511, 523, 536, 549, 562, 576, 590, 604, 619, 634, 649, 665,
    681, 698, 715, 732, 750, 768, 787, 806, 825, 845, 866, 887, 909, 931, 953, 976};
constexpr std::uint16_t E192[] = {
    100, 101, 102, 104, 105, 106, 107, 109, 110, 111, 113, 114, 115, 117, 118, 120, 121, 123,
    124, 126, 127, 129, 130, 132, 133, 135, 137, 138, 140, 142, 143, 145, 147, 149, 150, 152,
    154, 156, 158, 160, 162, 164, 165, 167, 169, 172, 174, 176, 178, 180, 182, 184, 187, 189,
    191, 193, 196, 198, 200, 203, 205, 208, 210, 213, 215, 218, 221, 223, 226, 229, 232, 234,
    237, 240, 243, 246, 249, 252, 255, 258, 261, 264, 267, 271, 274, 277, 280, 284, 287, 291,
    294, 298, 301, 305, 309, 312, 316, 320, 324, 328, 332, 336, 340, 344, 348, 352, 357, 361,
    365, 370, 374, 379, 383, 388, 392, 397, 402, 407, 412, 417, 422, 427, 432, 437, 442, 448,
    453, 459, 464, 470, 475, 481, 487, 493, 499, 505, 511, 517, 523, 530, 536, 542, 549, 556,
    562, 569, 576, 583, 590, 597, 604, 612, 619, 626, 634, 642, 649, 657, 665, 673, 681, 690,
    698, 706, 715, 723, 732, 741, 750, 759, 768, 777, 787, 796, 806, 816, 825, 835, 845, 856,
    866, 876, 887, 898, 909, 920, 931, 942, 953, 965, 976, 988};

constexpr std::size_t SERIES_COUNT = std::size(ALL_SERIES);
constexpr int DECADES = 7;  // 1 ohm ... 9.xx megohm, then 10 megohm alone

std::size_t index_of(Series series) {
    return static_cast<std::size_t>(series);
}

// base (hundredths) times 10^decade ohms, rounded once: from the decade of 100 ohms up the
// value is an exact integer, below it one correctly rounded division.
double decade_value(std::uint16_t base, int decade) {
    // Base 470 gives 4.7 here. The division rounds once, whereas a product with 0.01 would round
    // twice and could miss the nearest double.
    if (decade == 0) {
        return static_cast<double>(base) / 100.0;
    }
    if (decade == 1) {
        return static_cast<double>(base) / 10.0;
    }
    // The base already counts ohms in decade 2, so the loop starts there: 470 in decade 6 is
    // multiplied four times and gives 4700000.
    std::uint64_t ohms = base;
    for (int i = 2; i < decade; ++i) {
        ohms *= 10;
    }
    return static_cast<double>(ohms);
}

const std::array<std::vector<double>, SERIES_COUNT>& all_values() {
    // The lists are built once, at the first call, and concurrent first calls wait for it. Nothing
    // changes them afterwards, which is what lets callers keep spans into them.
    static const std::array<std::vector<double>, SERIES_COUNT> tables = [] {
        std::array<std::vector<double>, SERIES_COUNT> result;
        for (Series series : ALL_SERIES) {
            std::vector<double>& values = result[index_of(series)];
            const std::span<const std::uint16_t> bases = base_values(series);
            // The extra place is for the closing 10 megohm: E24 holds 24 * 7 + 1 = 169 values.
            values.reserve(bases.size() * DECADES + 1);
            for (int decade = 0; decade < DECADES; ++decade) {
                for (std::uint16_t base : bases) {
                    values.push_back(decade_value(base, decade));
                }
            }
            // The loop ends within the decade of 1 megohm, at 9.1 megohm for E24, so this value
            // keeps the list ascending.
            values.push_back(HIGHEST_VALUE);
        }
        return result;
    }();
    return tables;
}

// Handles ASCII letters only, independent of the locale; digits and other characters pass
// unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::optional<Series> parse_series(std::string_view name) {
    for (Series series : ALL_SERIES) {
        const std::string_view known = series_name(series);
        // The lengths are compared first because std::equal reads as many characters of known as
        // name has. It also refuses "E1920", which begins with a known name.
        if (name.size() == known.size() &&
            std::equal(name.begin(), name.end(), known.begin(),
                       [](char a, char b) { return lower(a) == lower(b); })) {
            return series;
        }
    }
    return std::nullopt;
}

std::string_view series_name(Series series) {
    switch (series) {
        case Series::e6:
            return "E6";
        case Series::e12:
            return "E12";
        case Series::e24:
            return "E24";
        case Series::e48:
            return "E48";
        case Series::e96:
            return "E96";
        case Series::e192:
            return "E192";
    }
    // Reached only by a value that is no enumerator. The switch has no default label, so a
    // compiler can warn when a new enumerator lacks its case.
    return "E24";
}

std::span<const std::uint16_t> base_values(Series series) {
    switch (series) {
        case Series::e6:
            return E6;
        case Series::e12:
            return E12;
        case Series::e24:
            return E24;
        case Series::e48:
            return E48;
        case Series::e96:
            return E96;
        case Series::e192:
            return E192;
    }
    return E24;
}

std::span<const double> series_values(Series series) {
    return all_values()[index_of(series)];
}

double series_step(Series series) {
    // For E24 this is 10^(1/24) - 1, about 0.10; for E6 it is about 0.47.
    return std::pow(10.0, 1.0 / static_cast<double>(base_values(series).size())) - 1.0;
}

bool in_range(double ohms) {
    // Both comparisons fail for NaN, so a caller that refuses what is out of range refuses NaN
    // too.
    return ohms >= LOWEST_VALUE && ohms <= HIGHEST_VALUE;
}

}  // namespace attenuator::standard
