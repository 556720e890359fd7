// A built attenuator: the resistors soldered, each with its place and its arm, and the
// switch positions they make. Every build (the ideal values, the chosen standard values)
// is one of these, and every analysis and table reads it. Resistances in ohms.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "model/resistor.h"

namespace attenuator::model {

// Which arm of a divider a resistor sits in, and so which deck of the switch carries it:
// the series arm from the source to the wiper, or the shunt across the wiper.
enum class Arm { series, shunt };

// Where a resistor belongs: the position (1 ... N) whose contact it serves, or in a relay
// build the stage (1 ... N, the termination N + 1); and its arm.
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

// One divider of a position's chain: its R1 is the sum of the series parts (indices into
// Build::parts, added in this order; none for a wire), its R2 the shunt part across its
// output, or no shunt.
struct Section {
    std::vector<std::size_t> series;
    std::optional<std::size_t> shunt;
};

// One switch position: the chain of dividers from the source to the wiper load. A rotary
// build's position is one divider; a relay build's code is the stages it switches in, in
// chain order, then the termination. A grounded position (a mute position) has the output
// tied to ground behind its chain: it passes nothing, and the source sees the chain ending
// in that short.
struct Position {
    std::vector<Section> sections;
    bool grounded = false;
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

// The same part itself, or null.
const Part* find_part(const Build& build, Role role);

// R1 of section: the values of its series parts summed in their order, 0 for a wire.
double series_resistance(const Build& build, const Section& section);

// R2 of section, none without a shunt.
std::optional<double> shunt_resistance(const Build& build, const Section& section);

// What a position does with the printed values of its parts, the wiper load attached: the
// textbook figures of each divider (model/divider.h), each loaded by the input of the
// dividers behind it, so that a position of one divider reads exactly as that divider.
// A grounded position has no loss to give (its attenuation_db stays 0 and stands for
// nothing) and an output of 0.
struct Response {
    double attenuation_db = 0.0;  // the dividers' losses added, from the load on
    double input = 0.0;           // what the source sees
    double output = 0.0;          // what the load's amplifier sees, the source shorted
};

Response response(const Build& build, const Position& position);

// Throws std::invalid_argument unless the wiper load and every part are positive and finite,
// there is at least one position and every position at least one section, every index
// names a part and no position uses a part twice.
void check_build(const Build& build);

}  // namespace attenuator::model
