// read_resistance, read_decibels and read_count on any bytes (NULs included): each accepts
// exactly the texts of its grammar, as a regular expression states it, and an accepted
// text reads as strtod reads its canonical rewrite, digits with a point and one decimal
// exponent. The messages' texts of an accepted resistance read back as promised.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <regex>
#include <string>
#include <string_view>

#include "cli/resistance_text.h"
#include "cli/value_text.h"
#include "fuzz_input.h"

namespace {

using attenuator::cli::read_count;
using attenuator::cli::read_decibels;
using attenuator::cli::read_resistance;

// The longest text any of the readers accepts.
constexpr std::size_t TEXT_MAX = 64;
// Beyond this decimal exponent no text of TEXT_MAX digits is within the doubles' range.
constexpr long EXPONENT_CLAMP = 1000000;

bool is_multiplier(char c) {
    return c == 'R' || c == 'k' || c == 'K' || c == 'M';
}

// The grammars, written apart from the readers.
bool in_resistance_grammar(const std::string& text) {
    static const std::regex with_point("[+-]?[0-9]+(\\.[0-9]+)?([eE][+-]?[0-9]+|[RkKM])?");
    static const std::regex letter_point("[+-]?[0-9]+[RkKM][0-9]*");
    return text.size() <= TEXT_MAX &&
           (std::regex_match(text, with_point) || std::regex_match(text, letter_point));
}

bool in_decibel_grammar(const std::string& text) {
    static const std::regex number("[+-]?[0-9]+(\\.[0-9]+)?([eE][+-]?[0-9]+)?([dD][bB])?");
    return text.size() <= TEXT_MAX && std::regex_match(text, number);
}

// An accepted text as "[-]digits[.digits]e<exponent>": the multiplier letters become the
// point (where no point stands) and their power of ten, a unit is dropped.
std::string canonical(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-') {
        if (text[i] == '-') {
            out += '-';
        }
        ++i;
    }
    bool has_point = false;
    long exponent = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            out += c;
        } else if (c == '.') {
            out += '.';
            has_point = true;
        } else if (is_multiplier(c)) {
            if (!has_point) {
                out += '.';
                has_point = true;
            }
            exponent += c == 'R' ? 0 : c == 'M' ? 6 : 3;
        } else if (c == 'e' || c == 'E') {
            ++i;
            bool negative = false;
            if (text[i] == '+' || text[i] == '-') {
                negative = text[i] == '-';
                ++i;
            }
            long magnitude = 0;
            for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
                magnitude = std::min(magnitude * 10 + (text[i] - '0'), EXPONENT_CLAMP);
            }
            exponent += negative ? -magnitude : magnitude;
            break;
        } else {
            break;  // the unit dB
        }
    }
    return out + "e" + std::to_string(exponent);
}

[[noreturn]] void fail(const char* reader, const std::string& text, const char* what,
                       double produced, double expected) {
    std::fprintf(stderr, "%s(\"", reader);
    attenuator::fuzz::print_escaped(stderr, text);
    std::fprintf(stderr, "\"): %s, gave %a, expected %a\n", what, produced, expected);
    std::abort();
}

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void check_value(const char* reader, const std::string& text, bool in_grammar,
                 const attenuator::cli::ValueRead& read) {
    if (read.is_value != in_grammar) {
        fail(reader, text,
             in_grammar ? "refused a text of the grammar" : "accepted a text outside the grammar",
             read.value, 0.0);
    }
    if (read.is_value) {
        const double expected = std::strtod(canonical(text).c_str(), nullptr);
        if (!same_bits(read.value, expected)) {
            fail(reader, text, "not the value of the canonical text", read.value, expected);
        }
    }
}

// The message texts of a resistance: resistance_text reads back as the value, the bound of
// a positive value is not below it.
void check_messages(const std::string& text, double value) {
    if (!(std::fabs(value) < std::numeric_limits<double>::infinity())) {
        return;
    }
    const auto written = read_resistance(attenuator::cli::resistance_text(value));
    if (!written.is_value || !same_bits(written.value, value)) {
        fail("resistance_text", text, "does not read back", written.value, value);
    }
    if (value > 0.0) {
        const auto bound = read_resistance(
            attenuator::cli::resistance_text(attenuator::cli::resistance_bound(value)));
        if (!bound.is_value || !(bound.value >= value)) {
            fail("resistance_bound", text, "below the value", bound.value, value);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Texts far beyond TEXT_MAX only repeat the length check.
    if (size > 4 * TEXT_MAX) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto resistance = read_resistance(text);
    check_value("read_resistance", text, in_resistance_grammar(text), resistance);
    if (resistance.is_value) {
        check_messages(text, resistance.value);
    }
    check_value("read_decibels", text, in_decibel_grammar(text), read_decibels(text));

    static const std::regex digits("[0-9]+");
    const auto count = read_count(text);
    const bool is_count = std::regex_match(text, digits);
    if (count.is_value != is_count) {
        fail("read_count", text, is_count ? "refused digits" : "accepted a non-number", 0.0, 0.0);
    }
    if (count.is_value) {
        std::int64_t expected = 0;
        for (const char c : text) {
            expected = std::min<std::int64_t>(expected * 10 + (c - '0'),
                                              std::numeric_limits<std::int32_t>::max());
        }
        if (count.value != expected) {
            fail("read_count", text, "not the number", count.value, static_cast<double>(expected));
        }
    }
    return 0;
}
