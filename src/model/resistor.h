// What is soldered at one place of a build: one part, or two parts joined in series or in
// parallel to come closer to a value than one standard value does. Resistances in ohms.
#pragma once

#include <cstddef>

namespace attenuator::model {

enum class Join { single, series, parallel };

// The whole of a parallel pair has two forms, each kept for one reason:
// - value, the product over the sum, is what the tables print and the choice of values
//   compares, so a printed figure reads the same wherever it appears;
// - joined() takes the reciprocal of the summed reciprocals, which stays non-decreasing in
//   each part after rounding, as the tolerance corners need.
struct Resistor {
    Join join = Join::single;
    double first = 0.0;   // the one part, or the first of two
    double second = 0.0;  // 0 unless two parts are joined
    double value = 0.0;   // the whole, as printed

    // 1 for a single part, 2 for a joined pair.
    constexpr std::size_t part_count() const { return join == Join::single ? 1 : 2; }

    // Part 0 (first) or 1 (second), for slot < part_count().
    constexpr double part(std::size_t slot) const { return slot == 0 ? first : second; }

    friend bool operator==(const Resistor&, const Resistor&) = default;
};

// a || b in the printing form, the product over the sum.
constexpr double parallel(double a, double b) {
    return (a * b) / (a + b);
}

// One part on its own.
constexpr Resistor single(double ohms) {
    return Resistor{Join::single, ohms, 0.0, ohms};
}

// a + b. Both positive.
constexpr Resistor in_series(double a, double b) {
    return Resistor{Join::series, a, b, a + b};
}

// a || b. Both positive.
constexpr Resistor in_parallel(double a, double b) {
    return Resistor{Join::parallel, a, b, parallel(a, b)};
}

// Parts a and b joined as `join` (b unused for a single part) in the monotone form: a,
// a + b, or 1 / (1/a + 1/b). A build made of parts inside their bands then never leaves
// the range of the band corners.
constexpr double joined(Join join, double a, double b) {
    switch (join) {
        case Join::series:
            return a + b;
        case Join::parallel:
            return 1.0 / (1.0 / a + 1.0 / b);
        case Join::single:
            break;
    }
    return a;
}

// The whole of a resistor in the monotone form, its parts at their values.
constexpr double joined(const Resistor& resistor) {
    return joined(resistor.join, resistor.first, resistor.second);
}

}  // namespace attenuator::model
