/*
 * Turns a table of ideal values into a build by appending single-part resistors and recording
 * their indices in the positions. Both layouts share the handling of R2 and differ in R1: a ladder
 * gives each position its own resistor, a string reuses one growing chain.
 */
#include "tolerance/ideal_build.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace attenuator::tolerance {

namespace {

// Appends the R2 of `ideal` to the build and points `position` at it.
void add_shunt(Build& build, Position& position, const IdealPosition& ideal) {
    if (ideal.r2) {
        // The size before the push is the index the new resistor gets.
        position.r2 = build.resistors.size();
        build.resistors.push_back(Resistor::single(*ideal.r2));
    }
}

}  // namespace

Build ladder_build(double wiper_load, const std::vector<IdealPosition>& ideal) {
    Build build;
    build.wiper_load = wiper_load;
    for (const IdealPosition& values : ideal) {
        Position position;
        // A wire leaves r1 empty, which sums to 0; a 0 ohm resistor would fail check_build.
        if (values.r1 != 0.0) {
            position.r1.push_back(build.resistors.size());
            build.resistors.push_back(Resistor::single(values.r1));
        }
        add_shunt(build, position, values);
        build.positions.push_back(position);
    }
    return build;
}

Build string_build(double wiper_load, const std::vector<IdealPosition>& ideal) {
    if (ideal.empty() || ideal.front().r1 != 0.0) {
        throw std::invalid_argument("a string starts with a wire at position 1");
    }
    Build build;
    build.wiper_load = wiper_load;
    // The whole chain goes in before any R2, so that the resistor of ideal[n] has index n - 1,
    // which the loop below relies on.
    for (std::size_t n = 1; n < ideal.size(); ++n) {
        const double resistor = ideal[n].string_resistor;
        if (!(resistor > 0.0 && std::isfinite(resistor))) {
            throw std::invalid_argument("position " + std::to_string(n + 1) +
                                        " has no positive finite string resistor");
        }
        build.resistors.push_back(Resistor::single(resistor));
    }
    std::vector<std::size_t> chain;
    for (std::size_t n = 0; n < ideal.size(); ++n) {
        if (n > 0) {
            chain.push_back(n - 1);
        }
        // Each position copies the chain so far: three positions get {}, {0} and {0, 1}, and their
        // shunts, if all present, are 2, 3 and 4.
        Position position{chain, std::nullopt};
        add_shunt(build, position, ideal[n]);
        build.positions.push_back(position);
    }
    return build;
}

}  // namespace attenuator::tolerance
