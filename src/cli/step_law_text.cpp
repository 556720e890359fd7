/*
 * Turns the text of a step law into its losses and a tidied copy of the text, or into the phrase
 * for the first rule it breaks. read_step_law splits at commas and takes the pieces from left to
 * right; read_entry reads one piece and passes it to read_range where it holds a colon. Both
 * answer with an Entry, whose losses read_step_law checks against the loss before and adds to the
 * law. A range is worked out in whole units of its last decimal place, so rounding errors do not
 * add up from step to step.
 */
#include "cli/step_law_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "cli/option_limits.h"
#include "cli/quote_argument.h"
#include "cli/value_text.h"
#include "formats/number_text.h"
#include "ladder/attenuator_design.h"

namespace attenuator::cli {
namespace {

// The decimal places a range's numbers may span together: a whole number of units of its
// last place, each sum below 10^18, stays exact in 64 bits.
constexpr std::size_t RANGE_DIGITS_MAX = 18;

std::string number(double db) {
    return formats::shortest_text(db);
}

// d's digits times 10^(d.exponent - exponent), exponent at most d.exponent where d is not 0;
// none where that takes more than RANGE_DIGITS_MAX digits.
std::optional<std::int64_t> in_units(const DecimalRead& d, int exponent) {
    // Leading zeros are dropped so that they do not count towards RANGE_DIGITS_MAX. Zero has no
    // digits left and is 0 units at every exponent. The sign of d is not read: read_range refuses
    // a value below 0 before it calls this.
    const std::size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return 0;
    }
    const std::string_view digits = std::string_view(d.digits).substr(first);
    const long long shift = static_cast<long long>(d.exponent) - exponent;
    // A negative shift is ruled out first, as the cast would turn it into a huge unsigned number.
    // The digits 1 with exponent 0, taken to exponent -2, have shift 2 and become 100.
    if (shift < 0 || digits.size() + static_cast<std::size_t>(shift) > RANGE_DIGITS_MAX) {
        return std::nullopt;
    }
    std::int64_t units = 0;
    for (const char digit : digits) {
        units = units * 10 + (digit - '0');
    }
    for (long long i = 0; i < shift; ++i) {
        units *= 10;
    }
    return units;
}

// units x 10^exponent, correctly rounded.
double decimal_value(std::int64_t units, int exponent) {
    // Parsing the text rounds once: 3 units at exponent -1 are read as 3e-1, the double nearest
    // 0.3, where 3 * 0.1 in doubles gives the next one up.
    const std::string text = std::to_string(units) + "e" + std::to_string(exponent);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        value = 0.0;  // below the smallest double; the rise check refuses it
    }
    return value;
}

// What an entry stands for: its losses, its shortest text, or the rule it breaks.
struct Entry {
    std::vector<double> losses;
    std::string text;
    std::string refusal;
};

Entry refused(std::string rule) {
    return {{}, {}, std::move(rule)};
}

std::string out_of_range(double loss) {
    return number(loss) + " is out of range (0 to below " + number(LAW_DB_BOUND) + " dB)";
}

std::string too_many() {
    return "more than " + std::to_string(MAX_STEPS) + " positions";
}

// The pieces of text between the separators, empty ones included.
std::vector<std::string_view> split(std::string_view text, char separator) {
    // A separator at the end leaves one more empty piece, and an empty text gives a single empty
    // one, so there is at least one piece and read_entry gets to refuse it. The pieces are views
    // into text and must not outlive it.
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at - start));
        if (at == std::string_view::npos) {
            return pieces;
        }
        start = at + 1;
    }
}

Entry read_range(std::string_view entry) {
    const auto quoted = quote_argument(entry);
    const std::vector<std::string_view> parts = split(entry, ':');
    DecimalRead read[3];
    bool readable = parts.size() == 3;
    for (std::size_t i = 0; readable && i < 3; ++i) {
        read[i] = read_decibels_decimal(parts[i]);
        readable = read[i].is_value;
    }
    if (!readable) {
        return refused(quoted + " is not a range (FROM:STEP:TO in dB, such as 0:2:34)");
    }
    const DecimalRead& from = read[0];
    const DecimalRead& step = read[1];
    const DecimalRead& to = read[2];
    // A step above 0 also keeps increment from being 0 in the remainder and division below.
    if (step.negative || !(step.value > 0.0)) {
        return refused(quoted + ": the step of a range must be above 0 dB");
    }
    if (!(to.value > from.value)) {
        return refused(quoted + " does not rise: " + number(to.value) + " after " +
                       number(from.value));
    }
    // in_units drops the sign, so a negative start has to be turned away here; the upper bound is
    // left to read_step_law, which sees each loss.
    if (from.value < 0.0) {
        return refused(out_of_range(from.value));
    }
    // The smallest of the three exponents makes all three numbers whole. At exponent -2, 0:0.25:1
    // is 0, 25 and 100 units: the remainder is 0 and the count is 100 / 25 + 1 = 5.
    const int exponent = std::min({from.exponent, step.exponent, to.exponent});
    const auto first = in_units(from, exponent);
    const auto increment = in_units(step, exponent);
    const auto last = in_units(to, exponent);
    if (!first || !increment || !last) {
        return refused(quoted + " has too many digits for a range (at most " +
                       std::to_string(RANGE_DIGITS_MAX) +
                       " from the first figure to the last decimal place)");
    }
    if ((*last - *first) % *increment != 0) {
        return refused(quoted + ": steps of " + number(step.value) + " dB from " +
                       number(from.value) + " miss " + number(to.value));
    }
    const std::int64_t count = (*last - *first) / *increment + 1;
    // Checked before the loop, so 0:0.001:1, with 1001 losses, is refused without building them.
    // The total over several entries is checked in read_step_law.
    if (count > MAX_STEPS) {
        return refused(too_many());
    }
    Entry range;
    for (std::int64_t k = 0; k < count; ++k) {
        range.losses.push_back(decimal_value(*first + k * *increment, exponent));
    }
    range.text = number(from.value + 0.0) + ":" + number(step.value) + ":" + number(to.value);
    return range;
}

Entry read_entry(std::string_view entry) {
    if (entry.find(':') != std::string_view::npos) {
        return read_range(entry);
    }
    if (entry.empty()) {
        return refused(
            "an empty entry (the entries are numbers of dB or FROM:STEP:TO, "
            "separated by commas)");
    }
    const ValueRead read = read_decibels(entry);
    if (!read.is_value) {
        return refused(quote_argument(entry) +
                       " is not an attenuation (a number of dB: 3, 1.5, 0.75dB), a "
                       "range (FROM:STEP:TO) nor mute");
    }
    const double loss = read.value + 0.0;  // -0 is 0
    return {{loss}, number(loss), {}};
}

}  // namespace

LawRead read_step_law(std::string_view text) {
    command_design::StepLaw law;
    const std::vector<std::string_view> pieces = split(text, ',');
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const std::string_view piece = pieces[index];
        if (piece == MUTE_ENTRY) {
            if (index + 1 != pieces.size()) {
                return {std::nullopt, "mute is the last entry, with nothing after it"};
            }
            if (law.attenuation_db.empty()) {
                return {std::nullopt, "mute comes after the attenuations of the other positions"};
            }
            if (!end_in_mute(law)) {
                return {std::nullopt, too_many()};
            }
            return {std::move(law), {}, true};
        }
        const Entry entry = read_entry(piece);
        if (!entry.refusal.empty()) {
            return {std::nullopt, entry.refusal};
        }
        for (const double loss : entry.losses) {
            if (!(loss >= 0.0 && loss < LAW_DB_BOUND)) {
                return {std::nullopt, out_of_range(loss)};
            }
            const double before = law.attenuation_db.empty() ? 0.0 : law.attenuation_db.back();
            // Stands before the smallest-step check so that an equal or lower loss is reported as
            // not rising; two texts that round to the same double count as equal.
            if (!law.attenuation_db.empty() && !(loss > before)) {
                return {std::nullopt, "not rising: " + number(loss) + " after " + number(before)};
            }
            // A first loss of exactly 0 is exempt, since nothing lies before it to rise from; a
            // first loss above 0 is measured from 0.
            if ((!law.attenuation_db.empty() || loss != 0.0) &&
                !(loss - before >= STEP_DB_LOWEST)) {
                return {std::nullopt,
                        "rises by less than " + number(STEP_DB_LOWEST) + " dB to " + number(loss)};
            }
            if (law.attenuation_db.size() == MAX_STEPS) {
                return {std::nullopt, too_many()};
            }
            law.attenuation_db.push_back(loss);
        }
        law.text.append(law.text.empty() ? "" : ",").append(entry.text);
    }
    return {std::move(law), {}};
}

// Adds the word to the text and leaves the losses alone, so a law of 63 losses has room and one of
// 64 does not. The comma goes in unconditionally, so the law needs an entry in its text first,
// which read_step_law makes sure of before the call.
bool end_in_mute(command_design::StepLaw& law) {
    if (law.attenuation_db.size() >= MAX_STEPS) {
        return false;
    }
    law.text.append(",").append(MUTE_ENTRY);
    return true;
}

}  // namespace attenuator::cli
