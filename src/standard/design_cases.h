// The designs the standard-value tests choose for, and the nearest value and the loss as the
// tests work them out, shared by the tests of both builds.
#pragma once

#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "standard/series.h"
#include "textbook_divider.h"

namespace attenuator::standard::testing {

struct DesignCase {
    double source;
    double load;
    double step_db;
    int count;
};

// Two common designs, a small load, and a load below the source (positions without shunt).
inline const DesignCase DESIGNS[] = {
    {10e3, 100e3, 2.0, 24}, {50e3, 470e3, 1.5, 47}, {10e3, 20e3, 1.0, 16}, {10e3, 5e3, 1.0, 12}};

inline std::string named(const DesignCase& d, Series series) {
    std::ostringstream text;
    text << d.source << "/" << d.load << "/" << d.step_db << " dB/" << d.count << " "
         << series_name(series);
    return text.str();
}

// The series value nearest to ohms, the lower one on a tie, worked out from the series list
// alone.
inline double nearest_in(Series series, double ohms) {
    double best = series_values(series).front();
    for (double value : series_values(series)) {
        if (std::fabs(value - ohms) < std::fabs(best - ohms)) {
            best = value;
        }
    }
    return best;
}

// The loss as the test works it out: the textbook divider's, a -0 (no loss) made 0.
inline double loss(double r1, std::optional<double> r2, double load) {
    return attenuator::testing::textbook_db(r1, r2, load) + 0.0;
}

}  // namespace attenuator::standard::testing
