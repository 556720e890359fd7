#include "ladder/attenuator_design.h"

#include <cmath>

namespace attenuator {

AttenuatorDesign design{};

namespace {

// a || b, evaluated as the product divided by the sum.
double parallel(double a, double b) {
    return (a * b) / (a + b);
}

}  // namespace

void compute_step(AttenuatorDesign& record, std::int16_t n) {
    const double x = -((static_cast<double>(n - 1) * record.step_db) / 20.0);
    const double q = std::pow(10.0, x);
    const double f = record.source_load * q;
    record.r1[n] = record.source_load - f;
    record.r2[n] = (f * record.wiper_load) / (record.wiper_load - f);
}

void compute_output_extremes(AttenuatorDesign& record) {
    for (int n = 2; n <= record.step_count; ++n) {
        record.r_out = parallel(record.r1[n], record.r2[n]);
        if (record.r_out_max < record.r_out) {
            record.r_out_max = record.r_out;
        }
        if (record.r_out_min > record.r_out) {
            record.r_out_min = record.r_out;
        }
    }
    record.r_out_max = parallel(record.r_out_max, record.wiper_load);
    record.r_out_min = parallel(record.r_out_min, record.wiper_load);
}

}  // namespace attenuator
