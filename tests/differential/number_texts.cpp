/*
 * Builds random texts for the two number readers, piece by piece, from a generator the caller
 * passes in. Small draw helpers feed functions that append one part of a number each, and
 * whole-text builders chain these or work from the bit patterns of doubles. The two public
 * functions choose among the builders and cut the outcome to the length limit as their last step.
 * No state is kept between calls, so a text follows from the generator's state and the order of
 * draws; an added or moved draw changes the texts that a given seed yields from there on.
 */
#include "number_texts.h"

#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "mpfr_reference.h"

namespace attenuator::differential {
namespace {

// A value from 0 to bound - 1. bound must not be 0, since the unsigned subtraction would wrap and
// open the full 64-bit range.
std::uint64_t below(std::mt19937_64& rng, std::uint64_t bound) {
    return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(rng);
}

// Both ends can be drawn; low must not exceed high.
std::int64_t between(std::mt19937_64& rng, std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(rng);
}

// True in chance of 100 draws on average: 0 never holds and 100 always does.
bool percent(std::mt19937_64& rng, std::uint64_t chance) {
    return below(rng, 100) < chance;
}

// Entries are equally likely, so a table gives a choice more weight by repeating it. N is deduced
// from the table, which keeps the index in range when entries are added.
template <std::size_t N>
std::string_view pick(std::mt19937_64& rng, const std::string_view (&choices)[N]) {
    return choices[below(rng, N)];
}

void append_white_space(std::mt19937_64& rng, std::string& text) {
    // The six that count, and bytes that count as space elsewhere (NBSP, NEL, the
    // information separators, backspace).
    static constexpr std::string_view spaces[] = {" ", "\t", "\n", "\v", "\f", "\r"};
    static constexpr std::string_view look_alikes[] = {"\xa0", "\x85", "\x1c", "\x1f", "\b"};
    if (percent(rng, 55)) {
        return;
    }
    const auto count = between(rng, 1, 3);
    for (std::int64_t i = 0; i < count; ++i) {
        text += percent(rng, 8) ? pick(rng, look_alikes) : pick(rng, spaces);
    }
}

void append_sign(std::mt19937_64& rng, std::string& text) {
    // Seven of the twelve entries are a single sign; the rest are doubled signs and a sign parted
    // from its digits by a blank.
    static constexpr std::string_view signs[] = {"-", "-",  "-",  "-",  "+",  "+",
                                                 "+", "--", "+-", "-+", "++", "- "};
    if (percent(rng, 45)) {
        text += pick(rng, signs);
    }
}

// count digits: random, all nines (carries), all zeros, or a one followed by zeros.
void append_digits(std::mt19937_64& rng, std::string& text, std::int64_t count) {
    // Drawn once for the whole run, so that a run of nines or zeros is unbroken; seven runs in ten
    // get independent digits.
    const auto style = below(rng, 10);
    for (std::int64_t i = 0; i < count; ++i) {
        if (style == 0) {
            text += '9';
        } else if (style == 1) {
            text += '0';
        } else if (style == 2) {
            text += i == 0 ? '1' : '0';
        } else {
            text += static_cast<char>('0' + below(rng, 10));
        }
    }
}

// Short runs of digits are the common case; long ones make the mantissa exceed the field.
std::int64_t digit_count(std::mt19937_64& rng) {
    // Zero is a possible count on either side of the point, which yields texts such as ".5", "5."
    // or a lone point.
    return percent(rng, 70) ? between(rng, 0, 4) : between(rng, 0, 17);
}

// Appends a letter, perhaps a sign or two, and usually digits, whether or not a mantissa stands
// before them.
void append_exponent(std::mt19937_64& rng, std::string& text) {
    static constexpr std::string_view letters[] = {"e", "e", "e", "E", "E", "E", "d", "D"};
    static constexpr std::string_view signs[] = {"", "", "", "+", "-", "-", "+-", "--"};
    text += pick(rng, letters);
    text += pick(rng, signs);
    if (percent(rng, 15)) {
        return;  // a letter without digits
    }
    std::int64_t magnitude = 0;
    switch (below(rng, 5)) {
        case 0:
            magnitude = between(rng, 0, 30);
            break;
        case 1:
        case 2:  // P around 308 and -306 for mantissas of up to 17 digits before the point
            magnitude = between(rng, 285, 325);
            break;
        case 3:
            magnitude = between(rng, 9990, 10010);
            break;
        default:
            magnitude = between(rng, 0, 999'999'999);
            break;
    }
    // Leading zeros lengthen the exponent without changing its value: "e0012" means the same as
    // "e12".
    if (percent(rng, 20)) {
        text.append(static_cast<std::size_t>(between(rng, 1, 4)), '0');
    }
    text += std::to_string(magnitude);
}

// The pieces include digits, points, signs and exponent letters, so the tail may carry the number
// on instead of ending it: "12" followed by "e" and "5" reads as "12e5".
void append_garbage(std::mt19937_64& rng, std::string& text) {
    static constexpr std::string_view garbage[] = {
        "1", "5", ".", "e", "E", "+", "-", ",", "x", "d", " ", "k", "\xc3\xa9", "\xff", "_", "/"};
    const auto count = between(rng, 1, 3);
    for (std::int64_t i = 0; i < count; ++i) {
        text += pick(rng, garbage);
    }
}

// Appends the parts in the order the grammar expects them, each being optional. The text may
// outgrow the limit here; the caller cuts it.
std::string structured_text(std::mt19937_64& rng) {
    std::string text;
    append_white_space(rng, text);
    append_sign(rng, text);
    if (percent(rng, 30)) {
        text.append(static_cast<std::size_t>(between(rng, 1, 4)), '0');
    }
    append_digits(rng, text, digit_count(rng));
    if (percent(rng, 60)) {
        text += '.';
        if (percent(rng, 30)) {
            text.append(static_cast<std::size_t>(between(rng, 1, 6)), '0');
        }
        append_digits(rng, text, digit_count(rng));
        // A second point, where a reader has to stop: "1.2.3" holds the number 1.2 and a rest.
        if (percent(rng, 5)) {
            text += '.';
            append_digits(rng, text, between(rng, 0, 3));
        }
    }
    if (percent(rng, 45)) {
        append_exponent(rng, text);
    }
    if (percent(rng, 25)) {
        append_garbage(rng, text);
    }
    return text;
}

// Forms the grammar refuses or reads only in part, sometimes dressed with a sign, white
// space or trailing digits.
std::string refused_form(std::mt19937_64& rng) {
    // Some literals are split before a digit because a hex escape takes in every hex digit that
    // follows: "\x80" and "1" written together would be one escape too large for a char.
    static constexpr std::string_view forms[] = {"0x1p3",
                                                 "0X1A",
                                                 "0x.8",
                                                 "inf",
                                                 "INF",
                                                 "-inf",
                                                 "Infinity",
                                                 "nan",
                                                 "NAN",
                                                 "nan(0x1)",
                                                 "1,5",
                                                 "1,000.5",
                                                 "1d5",
                                                 "1D-3",
                                                 "2.5d+2",
                                                 "\xc2\xa0"
                                                 "5",
                                                 "\xef\xbc\x91",
                                                 "1e+-5",
                                                 "1e--5",
                                                 "1e5e5",
                                                 "1..5",
                                                 "..5",
                                                 ".e5",
                                                 "e5",
                                                 "1e",
                                                 "1e+",
                                                 "1E-",
                                                 "1_000",
                                                 "1'000",
                                                 "+.",
                                                 "-.",
                                                 ".",
                                                 "5\xe2\x80\xaf",
                                                 "\x80"
                                                 "1",
                                                 "\xff",
                                                 "0b101"};
    std::string text;
    if (percent(rng, 30)) {
        append_white_space(rng, text);
        append_sign(rng, text);
    }
    text += pick(rng, forms);
    // Trailing digits can also complete a form: "1e+" with "12" behind it becomes the valid
    // "1e+12".
    if (percent(rng, 30)) {
        append_digits(rng, text, between(rng, 1, 4));
    }
    return text;
}

// Bytes drawn one by one, digits and the grammar's own characters more often.
std::string random_bytes(std::mt19937_64& rng) {
    static constexpr std::string_view alphabet =
        "0123456789012345678901234567890123456789..eE+- \t";
    std::string text;
    const auto length = between(rng, 1, TEXT_LENGTH_MAX);
    for (std::int64_t i = 0; i < length; ++i) {
        // The draw starts at 1 because the readers take a C string, which a zero byte would end
        // early. Otherwise 40 of the 48 characters in the alphabet are digits.
        text += percent(rng, 10) ? static_cast<char>(between(rng, 1, 255))
                                 : alphabet[below(rng, alphabet.size())];
    }
    return text;
}

// The exact halfway points between neighbouring doubles from 2^53 to 1e17 are integers of
// at most 17 digits: the text of one, or of an integer beside it.
std::string integer_halfway(std::mt19937_64& rng) {
    constexpr std::uint64_t from = 0x4340000000000000ULL;  // 2^53
    const std::uint64_t to = std::bit_cast<std::uint64_t>(1e17);
    // Bit patterns of positive doubles, taken as integers, rise in the same order as their values,
    // so a draw between two patterns picks a double between the two values, and bits + 1 is the
    // next double up.
    const std::uint64_t bits = from + below(rng, to - from);
    const auto value = static_cast<std::uint64_t>(std::bit_cast<double>(bits));
    const auto ulp = static_cast<std::uint64_t>(std::bit_cast<double>(bits + 1)) - value;
    // For 2^53 the next double is 2 higher, so value 9007199254740992 gives the halfway point
    // 9007199254740993, and the last term moves it to ...992 or ...994 or leaves it. A drawn -1
    // wraps when cast, and the unsigned addition wraps back to a subtraction.
    const std::uint64_t halfway = value + ulp / 2 + static_cast<std::uint64_t>(between(rng, -1, 1));
    return std::to_string(halfway);
}

// Elsewhere a halfway point needs more digits than the field holds: the text is its
// digits cut just below or rounded just above, with an exponent, over all magnitudes and
// more often near both ends of the range, where the saturations begin.
std::string near_halfway(std::mt19937_64& rng) {
    // Half the draws span the full range, a quarter stay near its low end and a quarter near its
    // high end.
    const auto exponent = percent(rng, 50)   ? between(rng, -1015, 1020)
                          : percent(rng, 50) ? between(rng, -1015, -980)
                                             : between(rng, 990, 1020);
    // The biased exponent lies between 8 and 2043, so the double is normal and finite. So is the
    // pattern one above it, even when a mantissa of all ones carries into the exponent.
    const std::uint64_t bits =
        (static_cast<std::uint64_t>(exponent + 1023) << 52) | (rng() & 0x000fffffffffffffULL);
    mpfr_t halfway;
    mpfr_init2(halfway, 64);
    mpfr_set_d(halfway, std::bit_cast<double>(bits), MPFR_RNDN);
    mpfr_t next;
    mpfr_init2(next, 53);
    mpfr_set_d(next, std::bit_cast<double>(bits + 1), MPFR_RNDN);
    // The sum of two neighbours needs at most 54 bits, and the halving after it changes only the
    // exponent, so no rounding moves the halfway point.
    mpfr_add(halfway, halfway, next, MPFR_RNDN);  // exact in 64 bits
    mpfr_div_2ui(halfway, halfway, 1, MPFR_RNDN);

    // Room for the digits once 'e', a sign and three or four exponent digits are placed.
    const auto digits = static_cast<std::size_t>(between(rng, 8, 12));
    mpfr_exp_t decimal_exponent = 0;
    // The value is positive, so rounding toward zero cuts below it and MPFR_RNDU goes above it.
    // Given a null buffer, MPFR allocates the string, which is why it is copied and then released
    // with mpfr_free_str.
    char* text = mpfr_get_str(nullptr, &decimal_exponent, 10, digits, halfway,
                              rng() % 2 == 0 ? MPFR_RNDZ : MPFR_RNDU);
    std::string result = text;
    mpfr_free_str(text);
    mpfr_clear(next);
    mpfr_clear(halfway);
    // MPFR's digits have an implied point before the first one, so the exponent drops by the digit
    // count to make them an integer: "12345678" with exponent 5 is 12345.678, written
    // "12345678e-3". The longest case, 12 digits, 'e', a minus and three exponent digits, is
    // exactly 17 bytes.
    return result + "e" + std::to_string(decimal_exponent - static_cast<mpfr_exp_t>(digits));
}

// Cuts from the end, so a long mantissa can lose its exponent's digits or the whole exponent; the
// shortened text is a case of its own. Shorter texts pass unchanged.
std::string fitted(std::string text) {
    if (text.size() > TEXT_LENGTH_MAX) {
        text.resize(TEXT_LENGTH_MAX);
    }
    return text;
}

}  // namespace

// Of twenty equal shares, twelve go to structured texts and two each to refused forms, random
// bytes, integers at a halfway point and rounded halfway points.
std::string draw_number_text(std::mt19937_64& rng) {
    const auto kind = below(rng, 20);
    if (kind < 12) {
        return fitted(structured_text(rng));
    }
    if (kind < 14) {
        return fitted(refused_form(rng));
    }
    if (kind < 16) {
        return fitted(random_bytes(rng));
    }
    return fitted(kind < 18 ? integer_halfway(rng) : near_halfway(rng));
}

std::string draw_integer_text(std::mt19937_64& rng) {
    static constexpr std::string_view limits[] = {
        "2147483647",          "2147483648",           "2147483646",
        "4294967295",          "4294967296",           "4294967297",
        "9223372036854775807", "18446744073709551616", "99999999999999999"};
    std::string text;
    append_white_space(rng, text);
    append_sign(rng, text);
    if (percent(rng, 25)) {
        text.append(static_cast<std::size_t>(between(rng, 1, 6)), '0');
    }
    // A minus drawn earlier turns 2147483648 into the lowest 32-bit value, -2147483648, while
    // without it the same digits are one past the highest.
    if (percent(rng, 40)) {
        text += pick(rng, limits);
    } else {
        // A count of 0 leaves only what came before, so the text can be a bare sign, white space
        // or empty.
        append_digits(rng, text, between(rng, 0, 17));
    }
    if (percent(rng, 25)) {
        append_garbage(rng, text);
    }
    return fitted(text);
}

}  // namespace attenuator::differential
