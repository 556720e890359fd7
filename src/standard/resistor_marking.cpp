#include "standard/resistor_marking.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace attenuator::standard {
namespace {

// A positive value's significant figures, d.ddd... x 10^exponent.
struct Figures {
    std::string digits;
    int exponent = 0;
};

// Rounded once, correctly, to precision figures; with precision 0, the fewest figures that
// read back as the value.
Figures scientific_figures(double value, int precision) {
    // "d.dde+XX": to_chars rounds the exact binary value correctly, or finds the shortest.
    char text[40];
    const std::to_chars_result written =
        precision > 0
            ? std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                            precision - 1)
            : std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    const std::string_view scientific(text, static_cast<std::size_t>(written.ptr - text));
    const std::size_t e = scientific.find('e');
    Figures figures;
    for (const char c : scientific.substr(0, e)) {
        if (c != '.') {
            figures.digits += c;
        }
    }
    int magnitude = 0;
    std::from_chars(scientific.data() + e + 2, scientific.data() + scientific.size(), magnitude);
    figures.exponent = scientific[e + 1] == '-' ? -magnitude : magnitude;
    return figures;
}

Figures three_figures(double value) {
    return scientific_figures(value, 3);
}

// The figures split by a multiplier of 10^(3 group): the digits before its point (zeros
// added where the group is capped below the figures' own) and the digits after it.
struct GroupedFigures {
    std::string before;
    std::string after;
};

GroupedFigures grouped(const Figures& figures, int group) {
    const int before_point = figures.exponent - group * 3 + 1;  // 1 ... 3, more when capped
    const auto count = static_cast<int>(figures.digits.size());
    if (before_point >= count) {
        return {figures.digits + std::string(static_cast<std::size_t>(before_point - count), '0'),
                ""};
    }
    const auto split = static_cast<std::size_t>(before_point);
    return {figures.digits.substr(0, split), figures.digits.substr(split)};
}

// The group of the thousands (exponent / 3 rounded down) within low ... high.
int group_of(int exponent, int low, int high) {
    const int floor_group = exponent >= 0 ? exponent / 3 : -((2 - exponent) / 3);
    return std::clamp(floor_group, low, high);
}

std::string without_trailing_zeros(std::string digits) {
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
    }
    return digits;
}

// The figures with the multiplier letter R, k, M or G in place of the decimal point and no
// zeros at the end; below 1 ohm R and the figures behind the point.
std::string code_of(const Figures& figures) {
    if (figures.exponent < 0) {
        std::string code(static_cast<std::size_t>(-figures.exponent), '0');
        code.front() = 'R';
        return code.append(without_trailing_zeros(figures.digits));
    }
    static constexpr std::string_view LETTERS[] = {"R", "k", "M", "G"};
    const int group = group_of(figures.exponent, 0, 3);
    const GroupedFigures parts = grouped(figures, group);
    std::string code = parts.before;
    return code.append(LETTERS[group]).append(without_trailing_zeros(parts.after));
}

}  // namespace

std::string resistor_marking(double ohms) {
    if (ohms == 0.0) {
        return "0";
    }
    const Figures figures = three_figures(ohms);
    if (figures.exponent < 0) {
        return "0." + std::string(static_cast<std::size_t>(-figures.exponent - 1), '0') +
               figures.digits;
    }
    static constexpr std::string_view MULTIPLIERS[] = {"", "k", "M", "G", "T"};
    const int group = group_of(figures.exponent, 0, 4);
    const GroupedFigures parts = grouped(figures, group);
    std::string result = parts.before;
    if (!parts.after.empty()) {
        result.append(".").append(parts.after);
    }
    return result.append(MULTIPLIERS[group]);
}

std::string resistor_marking(const model::Resistor& resistor) {
    switch (resistor.join) {
        case model::Join::series:
            return resistor_marking(resistor.first)
                .append(" + ")
                .append(resistor_marking(resistor.second));
        case model::Join::parallel:
            return resistor_marking(resistor.first)
                .append(" || ")
                .append(resistor_marking(resistor.second));
        case model::Join::single:
            break;
    }
    return resistor_marking(resistor.value);
}

std::string order_code(double ohms) {
    return code_of(three_figures(ohms));
}

std::string resistance_code(double ohms) {
    return code_of(scientific_figures(ohms, 0));
}

std::string power_marking(double watts) {
    // From pico (group -4) to mega (group 2).
    static constexpr int LOWEST_GROUP = -4;
    static constexpr std::string_view PREFIXES[] = {"p", "n", "u", "m", "", "k", "M"};
    if (watts == 0.0) {
        return "<1pW";
    }
    const Figures figures = three_figures(watts);
    if (figures.exponent < 3 * LOWEST_GROUP) {
        return "<1pW";
    }
    const int group = group_of(figures.exponent, LOWEST_GROUP, 2);
    const GroupedFigures parts = grouped(figures, group);
    std::string result = parts.before;
    if (!parts.after.empty()) {
        result.append(".").append(parts.after);
    }
    return result.append(PREFIXES[group - LOWEST_GROUP]).append("W");
}

}  // namespace attenuator::standard
