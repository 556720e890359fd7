// The resistors to order for a build: every distinct value with how many of it, for one
// channel or more (a stereo control is two identical decks).
#pragma once

#include <vector>

#include "standard/build_figures.h"

namespace attenuator::standard {

struct OrderLine {
    double value = 0.0;  // ohms, a series value
    int quantity = 0;
};

// How many resistors one channel of the build takes: in the ladder each position's R1 and
// R2, in the string each string resistor and R2; a joined pair counts two, a wire none.
int resistor_count(const BuildFigures& build);

// Every distinct value of the build with its quantity for channels (1 or more) channels,
// ascending by value. The quantities add up to resistor_count(build) x channels.
std::vector<OrderLine> bill_of_materials(const BuildFigures& build, int channels);

}  // namespace attenuator::standard
