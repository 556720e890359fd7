#include "standard/bill_of_materials.h"

#include <algorithm>
#include <cstddef>

namespace attenuator::standard {

namespace {

// Visits the value of every piece soldered for one channel.
template <typename Visit>
void each_piece(const model::Build& build, Visit visit) {
    for (const model::Part& part : build.parts) {
        for (std::size_t slot = 0; slot < part.resistor.part_count(); ++slot) {
            visit(part.resistor.part(slot));
        }
    }
}

}  // namespace

int resistor_count(const model::Build& build) {
    int count = 0;
    each_piece(build, [&count](double) { ++count; });
    return count;
}

std::vector<OrderLine> bill_of_materials(const model::Build& build, int channels) {
    std::vector<double> values;
    each_piece(build, [&values](double value) { values.push_back(value); });
    std::sort(values.begin(), values.end());
    std::vector<OrderLine> lines;
    for (double value : values) {
        if (lines.empty() || lines.back().value != value) {
            lines.push_back(OrderLine{value, 0});
        }
        lines.back().quantity += channels;
    }
    return lines;
}

}  // namespace attenuator::standard
