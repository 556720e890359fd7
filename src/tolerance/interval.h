// A closed range of attenuations (dB) or resistances (ohms).
#pragma once

namespace attenuator::tolerance {

struct Interval {
    double low = 0.0;
    double high = 0.0;

    double width() const { return high - low; }
    bool contains(double value) const { return low <= value && value <= high; }
};

}  // namespace attenuator::tolerance
