// Ideal designs for the tests and the benchmarks, worked out with the ladder formulas in
// double precision apart from the program's own calculation: q = 10^(-(n-1) D / 20),
// f = S q, R1 = S - f, R2 = f RL / (RL - f); position 1 a wire with R2 = S RL / (RL - S)
// when RL > S; the string resistor S 10^(-(n-2) D / 20) (1 - 10^(-D / 20)), the difference
// of two R1 values worked out without the cancellation.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "model/ideal_design.h"

namespace attenuator::testing {

// The ideal values of positions 1 ... count for source load S, wiper load RL and step D dB.
// A position whose load is not above f gets no R2 (its shunt would not be positive).
inline model::IdealDesign reference_design(double source, double load, double step_db, int count) {
    model::IdealDesign design;
    design.source = source;
    design.load = load;
    design.step_db = step_db;
    const auto loaded = [load](double r2) { return r2 * load / (r2 + load); };
    for (int n = 1; n <= count; ++n) {
        model::IdealPosition position;
        position.number = n;
        position.attenuation_db = static_cast<double>(n - 1) * step_db;
        if (n == 1) {
            if (load > source) {
                position.r2 = source * load / (load - source);
            }
        } else {
            position.step_db = step_db;
            const double q = std::pow(10.0, -(static_cast<double>(n - 1) * step_db) / 20.0);
            const double f = source * q;
            position.r1 = source - f;
            position.d_r1 = position.r1 - design.positions.back().r1;
            position.string_resistor =
                source * std::pow(10.0, -(static_cast<double>(n - 2) * step_db) / 20.0) *
                -std::expm1(-step_db * std::log(10.0) / 20.0);
            if (load > f) {
                position.r2 = f * load / (load - f);
            }
        }
        const double shunt = position.r2 ? loaded(*position.r2) : load;
        position.input = position.r1 + shunt;
        position.output = position.r1 == 0.0 ? 0.0 : position.r1 * shunt / (position.r1 + shunt);
        design.positions.push_back(position);
    }
    return design;
}

// The ideal values of a law's positions, each from its own loss with the same formulas: a
// position at 0 dB the wire, the string resistor S 10^(-A / 20) (1 - 10^(-(B - A) / 20)) from
// the loss A before (0 at the input) to the position's own B.
inline model::IdealDesign reference_law_design(double source, double load,
                                               const std::vector<double>& law_db) {
    model::IdealDesign design;
    design.source = source;
    design.load = load;
    const auto loaded = [load](double r2) { return r2 * load / (r2 + load); };
    double before_db = 0.0;
    for (std::size_t i = 0; i < law_db.size(); ++i) {
        model::IdealPosition position;
        position.number = static_cast<int>(i) + 1;
        position.attenuation_db = law_db[i];
        if (i > 0) {
            position.step_db = law_db[i] - law_db[i - 1];
        }
        if (law_db[i] == 0.0) {
            if (load > source) {
                position.r2 = source * load / (load - source);
            }
        } else {
            const double f = source * std::pow(10.0, -law_db[i] / 20.0);
            position.r1 = source - f;
            position.d_r1 = position.r1 - (i > 0 ? design.positions.back().r1 : 0.0);
            position.string_resistor =
                source * std::pow(10.0, -before_db / 20.0) *
                -std::expm1(-(law_db[i] - before_db) * std::log(10.0) / 20.0);
            if (load > f) {
                position.r2 = f * load / (load - f);
            }
        }
        before_db = law_db[i];
        const double shunt = position.r2 ? loaded(*position.r2) : load;
        position.input = position.r1 + shunt;
        position.output = position.r1 == 0.0 ? 0.0 : position.r1 * shunt / (position.r1 + shunt);
        design.positions.push_back(position);
    }
    return design;
}

// The design with a mute position behind its last, from the fields a mute position has: R1
// the source load, its link the rest of the string, S x 10^(-A / 20) behind the loss A of
// the last; input S; no loss, step or R2.
inline model::IdealDesign with_mute(model::IdealDesign design) {
    const model::IdealPosition& last = design.positions.back();
    model::IdealPosition mute;
    mute.number = last.number + 1;
    mute.mute = true;
    mute.r1 = design.source;
    mute.d_r1 = design.source * std::pow(10.0, -last.attenuation_db / 20.0);
    mute.string_resistor = mute.d_r1;
    mute.input = design.source;
    design.positions.push_back(mute);
    return design;
}

}  // namespace attenuator::testing
