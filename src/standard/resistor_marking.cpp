#include "standard/resistor_marking.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace attenuator::standard {

std::string resistor_marking(double ohms) {
    if (ohms == 0.0) {
        return "0";
    }
    // "d.dde+XX": to_chars rounds the exact binary value correctly to three figures.
    char text[32];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, ohms, std::chars_format::scientific, 2);
    const std::string_view scientific(text, static_cast<std::size_t>(written.ptr - text));
    const std::string digits{scientific[0], scientific[2], scientific[3]};
    int magnitude = 0;
    std::from_chars(scientific.data() + 6, scientific.data() + scientific.size(), magnitude);
    const int exponent = scientific[5] == '-' ? -magnitude : magnitude;

    if (exponent < 0) {
        return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    static constexpr std::string_view MULTIPLIERS[] = {"", "k", "M", "G", "T"};
    const int group = std::min(exponent / 3, 4);
    const int before_point = exponent - group * 3 + 1;  // 1 ... 3, more past T
    std::string result;
    if (before_point >= 3) {
        result = digits + std::string(static_cast<std::size_t>(before_point - 3), '0');
    } else {
        result = digits.substr(0, static_cast<std::size_t>(before_point)) + "." +
                 digits.substr(static_cast<std::size_t>(before_point));
    }
    return result + std::string(MULTIPLIERS[group]);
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

}  // namespace attenuator::standard
