// The scales of a chart's axes: ends and ticks at round values, 1, 2 or 5 times a power of
// ten, each tick an exact decimal whose label is the shortest text of it, so that a reader
// of the picture finds every drawn value where the labels say it is.
#pragma once

#include <string>
#include <vector>

namespace attenuator::formats {

struct AxisTick {
    double value = 0.0;  // in the data's own unit
    std::string label;   // the value in the axis's unit, as shortest_text writes it
};

struct AxisScale {
    double low = 0.0;  // the axis's ends, the first and the last tick
    double high = 0.0;
    std::vector<AxisTick> ticks;  // rising, from low to high
};

// The scale that holds every value of [low, high] (finite, low <= high) with about
// target_ticks intervals (1 or more) between its ends. A range narrower than minimum_span
// (positive), or than a millionth of its largest magnitude, is widened about its middle to
// that, so that a flat line sits inside a readable axis and no label needs more than a few
// figures. Labels are in units of 10^unit_exponent of the data's unit (3: values in ohms
// labelled in kOhm).
AxisScale value_scale(double low, double high, int target_ticks, double minimum_span,
                      int unit_exponent = 0);

// The ticks of a numbered axis (switch positions, relay codes) from first to last
// (0 <= first <= last): first itself, then the multiples of a round step (1, 2, 5, 10,
// 20 ...) above it, at most max_ticks (2 or more) in all; the ends are first and last. A
// multiple within half a step of first, or of a place behind last that has a label of its
// own (named_place_behind), is left out, so that labels stay apart. Labels are the numbers.
AxisScale whole_scale(int first, int last, int max_ticks, bool named_place_behind = false);

}  // namespace attenuator::formats
