// Numbers in machine-readable output: the shortest text that reads back as the same double.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "formats/table.h"

namespace attenuator::formats {

// The longest text shortest_text writes ("-2.2250738585072014e-308").
inline constexpr std::size_t SHORTEST_TEXT_MAX = 24;

// Writes the shortest decimal text that reads back (strtod, from_chars, a JSON or CSV
// reader) as exactly value, in plain or exponent notation, whichever is shorter, with the
// fewest significant digits (zeros fill a whole number up to the point: 1.2345678901234568e20
// is "123456789012345680000"); -0.0 is "-0". A value that is not finite, which no reader of
// these formats takes, as to_chars writes it ("inf", "-inf", "nan", "-nan"). Returns the
// length written into out.
std::size_t shortest_text(double value, char* out) noexcept;

// The same as a string.
std::string shortest_text(double value);

// The fewest significant digits that read back as the magnitude of value (finite), without
// sign or point, and the decimal exponent of the first: 1.5e3 is "15" and 3.
struct ShortestDigits {
    std::array<char, 17> digits{};  // a double needs at most 17
    std::size_t count = 0;
    int exponent = 0;

    std::string_view text() const noexcept { return {digits.data(), count}; }
};
ShortestDigits shortest_digits(double value) noexcept;

// Appends a cell that holds a number to out, a double as shortest_text writes it, a whole
// number in plain digits, and returns true; leaves out as it is for any other cell.
bool append_number(std::string& out, const Cell& cell);

}  // namespace attenuator::formats
