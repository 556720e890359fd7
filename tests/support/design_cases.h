// The designs the standard-value tests choose for, and the nearest value and the loss as the
// tests work them out, shared by the tests of both builds; and builds of the nearest values
// for the tests of what reads a build.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>

#include "model/build.h"
#include "model/ideal_design.h"
#include "standard/candidates.h"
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

// The design built of the candidates nearest to its ideal values (see nearest_resistor) in
// the shape of either build: a ladder, every position n >= 2 with a series part of its own,
// or with tapped_chain a string of links whose running sum is R1; a shunt where the ideal
// has one. Not the choice either build makes, only series values soldered as they solder.
inline model::Build nearest_build(const model::IdealDesign& design, Series series, bool combine,
                                  bool tapped_chain) {
    model::Build build;
    build.load = design.load;
    build.tapped_chain = tapped_chain;
    model::Section tap;
    for (const model::IdealPosition& ideal : design.positions) {
        model::Section position = tapped_chain ? tap : model::Section{};
        if (ideal.number > 1) {
            const double aim = tapped_chain ? *ideal.string_resistor : ideal.r1;
            const std::size_t link = model::add_part(
                build,
                {nearest_resistor(series, aim, combine), {ideal.number, model::Arm::series}, aim});
            position.series.push_back(link);
            tap.series.push_back(link);
        }
        if (const std::optional<double> shunt = model::ideal_shunt(ideal)) {
            position.shunt = model::add_part(build, {nearest_resistor(series, *shunt, combine),
                                                     {ideal.number, model::Arm::shunt},
                                                     *shunt});
        }
        build.positions.push_back({{position}});
    }
    return build;
}

}  // namespace attenuator::standard::testing
