// A design as the program's ladder calculation hands it over: the loads, the step and the
// ideal R1 and R2 of every switch position, which the standard values are to approach.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace attenuator::standard {

struct IdealPosition {
    double r1 = 0.0;           // ohms; 0 at position 1, the wire
    std::optional<double> r2;  // ohms; none where the position has no shunt
    // Ohms: the string build's resistor between the contacts of positions n - 1 and n, which
    // is R1(n) - R1(n - 1) but stays positive where the rounded R1 values no longer differ;
    // 0 at position 1.
    double string_resistor = 0.0;
};

struct IdealDesign {
    double source = 0.0;   // S, ohms, positive
    double load = 0.0;     // RL, the wiper load, ohms, positive
    double step_db = 0.0;  // D, positive
    // Position n at index n - 1; the step count N is the size, at least 1. A shunt that is
    // not positive and finite (a load below f gives a negative one) is taken as none.
    std::vector<IdealPosition> positions;
};

// The attenuation position n (1 ... N) is meant to have: (n - 1) x step_db.
inline double target_db(const IdealDesign& design, std::size_t position) {
    return static_cast<double>(position - 1) * design.step_db;
}

// The ideal string resistor s_n of position n (2 ... N), R1(n) - R1(n - 1).
inline double ideal_string_resistor(const IdealDesign& design, std::size_t position) {
    return design.positions[position - 1].string_resistor;
}

// The shunt the position is to have: its ideal R2 when that is positive and finite.
inline std::optional<double> ideal_shunt(const IdealPosition& position) {
    if (position.r2 && *position.r2 > 0.0 && std::isfinite(*position.r2)) {
        return position.r2;
    }
    return std::nullopt;
}

}  // namespace attenuator::standard
