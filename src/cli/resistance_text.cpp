#include "cli/resistance_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/option_limits.h"
#include "formats/number_text.h"

namespace attenuator::cli {

std::string resistance_range_text() {
    std::string text = "(";
    text.append(resistance_text(RESISTANCE_LOWEST_OHM))
        .append(" to ")
        .append(resistance_text(RESISTANCE_HIGHEST_OHM))
        .append(")");
    return text;
}

std::string resistance_text(double ohms) {
    const double magnitude = std::fabs(ohms);
    // Up to 999999M the multiplier is written; beyond, the exponent form that reads back.
    if (!(magnitude >= 1e3) || !(magnitude < 1e12)) {
        return formats::shortest_text(ohms);
    }
    // The shortest digits of ohms itself with the point moved: dividing by 1e3 or 1e6 first
    // would round, and the text of the quotient need not read back as ohms.
    const formats::ShortestDigits shortest = formats::shortest_digits(magnitude);
    std::string digits(shortest.text());
    const int exponent = shortest.exponent;
    const bool mega = magnitude >= 1e6;
    // The number of digits before the point once scaled: 1 to 3 for k, 1 to 6 for M.
    const auto whole = static_cast<std::size_t>(exponent - (mega ? 6 : 3) + 1);
    if (digits.size() < whole) {
        digits.append(whole - digits.size(), '0');
    }
    std::string out = ohms < 0.0 ? "-" : "";
    out.append(digits, 0, whole);
    if (digits.size() > whole) {
        out += '.';
        out.append(digits, whole);
    }
    out += mega ? 'M' : 'k';
    return out;
}

namespace {

// A value of a few significant figures: digits x 10^exponent.
struct Figures {
    long long digits = 0;
    int exponent = 0;

    // The double nearest to it.
    double value() const {
        char text[48];
        std::snprintf(text, sizeof text, "%llde%d", digits, exponent);
        double nearest = 0.0;
        std::from_chars(text, text + std::char_traits<char>::length(text), nearest);
        return nearest;
    }
};

// The smallest value of `figures` significant figures that is at least ohms (positive,
// finite). printf rounds exactly to the nearest such value; when that lies below ohms, the
// next one up is the bound.
Figures rounded_up(double ohms, int figures) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", figures - 1, ohms);  // d.ddde<exponent>
    const std::size_t length = std::char_traits<char>::length(text);
    const char* exponent_text = std::strchr(text, 'e') + 1;
    int exponent = 0;
    std::from_chars(exponent_text + (*exponent_text == '+'), text + length, exponent);
    Figures rounded{0, exponent - (figures - 1)};
    for (const char* c = text; c != exponent_text - 1; ++c) {
        if (*c != '.') {
            rounded.digits = rounded.digits * 10 + (*c - '0');
        }
    }
    if (rounded.value() < ohms) {
        ++rounded.digits;
    }
    return rounded;
}

// A check made in other units than ohms (the ladder's kOhm) rounds on its own: where it
// still refuses the value rounded up, a step or two at the last figure reaches what it
// takes. More steps than this mean a check that does not hold from some value on.
constexpr int PASSING_STEPS_MAX = 64;

}  // namespace

double resistance_bound(double ohms, double below, const std::function<bool(double)>& passes) {
    if (!(ohms > 0.0) || !std::isfinite(ohms)) {
        return ohms;
    }
    const auto bound_of = [&](int figures) {
        Figures bound = rounded_up(ohms, figures);
        for (int step = 0; passes && !passes(bound.value()) && step < PASSING_STEPS_MAX; ++step) {
            ++bound.digits;
        }
        return bound.value();
    };
    for (int figures = 3; figures <= 17; ++figures) {
        const double bound = bound_of(figures);
        if (bound < below) {
            return bound;
        }
    }
    return bound_of(3);
}

}  // namespace attenuator::cli
