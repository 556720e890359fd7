#include "model/divider.h"

#include <cmath>

#include "model/resistor.h"

namespace attenuator::model {

double loaded_shunt(std::optional<double> r2, double load) {
    if (!r2) {
        return load;
    }
    return parallel(*r2, load);
}

double attenuation_db(double r1, std::optional<double> r2, double load) {
    return loaded_attenuation_db(r1, loaded_shunt(r2, load));
}

double loaded_attenuation_db(double r1, double loaded_shunt) {
    // Adding +0 turns the -0 of a wire into 0.
    return -20.0 * std::log10(loaded_shunt / (r1 + loaded_shunt)) + 0.0;
}

double input_resistance(double r1, std::optional<double> r2, double load) {
    return r1 + loaded_shunt(r2, load);
}

double output_resistance(double r1, std::optional<double> r2, double load) {
    if (r1 == 0.0) {
        return 0.0;
    }
    const double shunt = loaded_shunt(r2, load);
    return parallel(r1, shunt);
}

std::optional<double> exact_shunt(double r1, double load, double target_db) {
    if (target_db <= 0.0 || r1 <= 0.0) {
        return std::nullopt;
    }
    // The loaded shunt p must make p / (r1 + p) = q, so p = q r1 / (1 - q).
    const double q = std::pow(10.0, -target_db / 20.0);
    if (!(q < 1.0)) {
        return std::nullopt;  // a loss too small to tell from none
    }
    const double p = (q * r1) / (1.0 - q);
    if (!(p < load)) {
        return std::nullopt;
    }
    return (p * load) / (load - p);
}

double exact_series(std::optional<double> r2, double load, double target_db) {
    const double q = std::pow(10.0, -target_db / 20.0);
    return loaded_shunt(r2, load) * (1.0 - q) / q;
}

}  // namespace attenuator::model
