#include "formats/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace attenuator::formats {

std::size_t shortest_text(double value, char* out) noexcept {
    // Without a format, to_chars gives the fewest characters that read back (Ryu's guarantee).
    char* const end = std::to_chars(out, out + SHORTEST_TEXT_MAX, value).ptr;
    const auto length = static_cast<std::size_t>(end - out);
    if (!std::isfinite(value) ||
        std::any_of(out, end, [](char c) { return c == '.' || c == 'e'; })) {
        return length;
    }
    // A whole number in plain notation: to_chars writes its exact digits, which from 2^53 on
    // can be more figures than the double holds (123456789012345683968). The shortest digits
    // padded with zeros are as long and read back the same (123456789012345680000).
    const ShortestDigits shortest = shortest_digits(value);
    const std::string_view digits = shortest.text();
    char* const place = std::copy(digits.begin(), digits.end(), out + (*out == '-'));
    std::fill(place, end, '0');
    return length;
}

std::string shortest_text(double value) {
    char text[SHORTEST_TEXT_MAX];
    return std::string(text, shortest_text(value, text));
}

ShortestDigits shortest_digits(double value) noexcept {
    // In scientific form to_chars writes the shortest digits as d.ddde<exponent>.
    char text[SHORTEST_TEXT_MAX];
    char* const end =
        std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific)
            .ptr;
    char* const exponent_mark = std::find(text, end, 'e');
    ShortestDigits shortest;
    char* place = shortest.digits.data();
    *place++ = text[0];
    if (exponent_mark - text > 2) {  // behind "d."
        place = std::copy(text + 2, exponent_mark, place);
    }
    shortest.count = static_cast<std::size_t>(place - shortest.digits.data());
    std::from_chars(exponent_mark + 1 + (exponent_mark[1] == '+'), end, shortest.exponent);
    return shortest;
}

bool append_number(std::string& out, const Cell& cell) {
    // Long enough for any 64-bit whole number too.
    char text[SHORTEST_TEXT_MAX];
    if (const auto* real = std::get_if<double>(&cell)) {
        out.append(text, shortest_text(*real, text));
    } else if (const auto* whole = std::get_if<std::int64_t>(&cell)) {
        out.append(text, std::to_chars(text, text + sizeof text, *whole).ptr);
    } else if (const auto* natural = std::get_if<std::uint64_t>(&cell)) {
        out.append(text, std::to_chars(text, text + sizeof text, *natural).ptr);
    } else {
        return false;
    }
    return true;
}

}  // namespace attenuator::formats
