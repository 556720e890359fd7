// Resistances in the messages of the command line, as they are written on schematics, and
// the bound that a message states for a value that must pass a check.
#pragma once

#include <functional>
#include <limits>
#include <string>

namespace attenuator::cli {

// A resistance for a message, as it is written on a schematic: the shortest text that reads
// back as the same double, scaled to k or M (4700 gives "4.7k", 2200000 "2.2M"); below 1k and
// from 10^12 ohms on as shortest_text writes it (470, 0.47, 1e-07, 1e+12).
std::string resistance_text(double ohms);

// "(1 to 10M)", the range of every resistance the program takes, as the refusals state it.
std::string resistance_range_text();

// The bound to state for a check that a resistance must pass, one that refuses every value
// below some point and passes every value above: the smallest value of three significant
// figures that is at least ohms and that passes (without a check, every value passes), so
// that the bound a message names is itself accepted ("7.08k" for 7079.5). Where three
// figures would reach `below`, as many more as keep the bound under it (a limit just under
// the source: 999.885 below 1000 gives 999.9, not 1k); where no count of figures does, the
// three-figure bound.
// Written with resistance_text, the bound reads back as the same double.
double resistance_bound(double ohms, double below = std::numeric_limits<double>::infinity(),
                        const std::function<bool(double)>& passes = {});

}  // namespace attenuator::cli
