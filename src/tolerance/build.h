// A built attenuator as soldered: which resistors, made of which parts, form each switch
// position's divider. The ideal design is the same build with single parts at the ideal
// values. Resistances in ohms.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace attenuator::tolerance {

// How a resistor's parts are joined; builders pair two parts to come close to a value.
enum class Join { single, series, parallel };

// One soldered resistor: one part, or two parts in series or in parallel. Every part has its
// own tolerance band around its nominal value.
struct Resistor {
    Join join = Join::single;
    std::array<double, 2> parts{};  // nominal ohms; parts[1] only counts when joined

    static Resistor single(double ohms) { return {Join::single, {ohms, 0.0}}; }
    static Resistor series(double a, double b) { return {Join::series, {a, b}}; }
    static Resistor parallel(double a, double b) { return {Join::parallel, {a, b}}; }

    // 1 for a single part, 2 for a joined pair.
    std::size_t part_count() const { return join == Join::single ? 1 : 2; }
};

// The resistance of parts a and b joined as `join` (b unused for a single part): a, a + b,
// or 1 / (1/a + 1/b). Each form is non-decreasing in each part even after rounding, so a
// build made of parts inside their bands never leaves the range of the band corners.
inline double joined(Join join, double a, double b) {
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

// The nominal resistance of a resistor: its parts at their nominal values.
inline double nominal(const Resistor& resistor) {
    return joined(resistor.join, resistor.parts[0], resistor.parts[1]);
}

// One switch position's divider: R1 from the source to the wiper is the sum of resistors
// `r1` (indices into Build::resistors, added in this order; empty for a wire), R2 across the
// wiper is resistor `r2`, or no shunt.
//   ladder position 1:  r1 {}, r2 its shunt or none
//   ladder position n:  r1 {its own series resistor}, r2 its own shunt
//   string position n:  r1 {string resistors 2 ... n}, shared with the positions beyond it
struct Position {
    std::vector<std::size_t> r1;
    std::optional<std::size_t> r2;
};

// The whole build: the wiper load RL (exact, no tolerance), the soldered resistors and the
// positions 1 ... N in switch order.
struct Build {
    double wiper_load = 0.0;
    std::vector<Resistor> resistors;
    std::vector<Position> positions;
};

// Throws std::invalid_argument unless the wiper load and every part are positive and finite,
// there is at least one position, every index names a resistor, no position lists a resistor
// twice and no position's R2 is also in its R1.
void check_build(const Build& build);

// The widest band check_tolerance takes, in percent: a whole number, as its message writes it.
inline constexpr double MAX_TOLERANCE_PERCENT = 20.0;

// Throws std::invalid_argument unless 0 < percent <= MAX_TOLERANCE_PERCENT.
void check_tolerance(double percent);

}  // namespace attenuator::tolerance
