// A built attenuator: the resistors soldered, each with its place and its arm, and the
// switch positions they make. Every build (the ideal values, the chosen standard values)
// is one of these, and every analysis and table reads it. Resistances in ohms.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "model/resistor.h"

namespace attenuator::model {

// Which arm of a position's divider a resistor sits in, and so which deck of the switch
// carries it: the series arm from the source to the wiper, or the shunt across the wiper.
enum class Arm { series, shunt };

// Where a resistor belongs: the position (1 ... N) whose contact it serves, and its arm.
struct Role {
    int place = 0;
    Arm arm = Arm::series;

    friend bool operator==(const Role&, const Role&) = default;
};

struct Part {
    Resistor resistor;
    Role role;
    double ideal_ohm = 0.0;  // the value the design asks for at this place
};

// One switch position's divider: R1 is the sum of the series parts (indices into
// Build::parts, added in this order; none for a wire), R2 the shunt part, or no shunt.
struct Position {
    std::vector<std::size_t> series;
    std::optional<std::size_t> shunt;
};

struct Build {
    double load = 0.0;  // the wiper load RL, exact
    // The positions tap one chain of series parts: R1(n) is the chain's sum up to contact n,
    // and the series part of place n is the link between contacts n - 1 and n. Otherwise
    // every position's series arm is a part of its own.
    bool tapped_chain = false;
    std::vector<Part> parts;
    std::vector<Position> positions;  // in switch order
};

// Appends part to build and returns its index.
std::size_t add_part(Build& build, const Part& part);

// The part of build with role, if it has one.
std::optional<std::size_t> part_at(const Build& build, Role role);

// R1 of position: the values of its series parts summed in their order, 0 for a wire.
double series_resistance(const Build& build, const Position& position);

// R2 of position, none without a shunt.
std::optional<double> shunt_resistance(const Build& build, const Position& position);

// Throws std::invalid_argument unless the wiper load and every part are positive and finite,
// there is at least one position, every index names a part, no position lists a part twice
// and no position's shunt is also in its series arm.
void check_build(const Build& build);

}  // namespace attenuator::model
