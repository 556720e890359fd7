// What is soldered at one place of the switch: one standard value, or two of them joined in
// series or in parallel to come closer to the ideal resistance.
#pragma once

namespace attenuator::standard {

enum class Join { none, series, parallel };

struct Resistor {
    double first = 0.0;   // ohms; 0 for a wire
    double second = 0.0;  // ohms; 0 unless two values are joined
    Join join = Join::none;
    double value = 0.0;  // what the whole gives, ohms

    friend bool operator==(const Resistor&, const Resistor&) = default;
};

// One value on its own.
constexpr Resistor single(double ohms) {
    return Resistor{ohms, 0.0, Join::none, ohms};
}

// a + b. Both positive.
constexpr Resistor in_series(double a, double b) {
    return Resistor{a, b, Join::series, a + b};
}

// a || b, as the product over the sum. Both positive.
constexpr Resistor in_parallel(double a, double b) {
    return Resistor{a, b, Join::parallel, (a * b) / (a + b)};
}

}  // namespace attenuator::standard
