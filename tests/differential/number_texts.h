// Typed answers drawn from the whole entry grammar and from the forms it refuses: white
// space and its look-alikes, signs, points, leading zeros, long mantissas, exponents near
// the saturation limits, texts just beside a halfway point between two doubles, trailing
// garbage, commas, d exponents, hex, inf and nan words, bytes of 128 and above.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace attenuator::differential {

// The longest answer the line input stores.
inline constexpr std::size_t TEXT_LENGTH_MAX = 17;

// A text of at most TEXT_LENGTH_MAX bytes (none NUL) for the real-number reader.
std::string draw_number_text(std::mt19937_64& rng);

// A text of at most TEXT_LENGTH_MAX bytes (none NUL) aimed at the integer reader: values
// around the 32-bit limits and beyond, with signs, zeros, white space and garbage.
std::string draw_integer_text(std::mt19937_64& rng);

}  // namespace attenuator::differential
