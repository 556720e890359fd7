// The resistors to order for a build: every distinct value with how many of it, for one
// channel or more (a stereo control is two identical decks), where each goes and the most
// power any one of them takes.
#pragma once

#include <vector>

#include "model/build.h"

namespace attenuator::standard {

struct OrderLine {
    double value = 0.0;  // ohms, a series value
    int quantity = 0;
    // Where the value goes in one channel: every role with a piece of it once, the series
    // arm's before the shunt's, each by place.
    std::vector<model::Role> roles;
    // The most that one piece of the value takes at any position, in watts.
    double power_max_w = 0.0;
};

// How many resistors one channel of the build takes: every part, a joined pair counting
// two. The string build's R1 is the sum of the string, bought as the string's parts.
int resistor_count(const model::Build& build);

// Every distinct value of the build with its quantity for channels (1 or more) channels,
// ascending by value, and its power with level_v volts rms across the input. The
// quantities add up to resistor_count(build) x channels.
std::vector<OrderLine> bill_of_materials(const model::Build& build, int channels, double level_v);

}  // namespace attenuator::standard
