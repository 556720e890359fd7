#include "standard/bill_of_materials.h"

#include <algorithm>
#include <optional>

namespace attenuator::standard {

namespace {

// Visits the value of every part soldered for one channel, position by position. The string
// build's R1 is the sum of the string, bought as the string resistors, so only the ladder's
// own R1 counts.
template <typename Visit>
void each_resistor(const BuildFigures& build, Visit visit) {
    for (const PositionFigures& position : build.positions) {
        const std::optional<Resistor>& arm =
            build.kind == BuildKind::ladder ? position.r1 : position.string_resistor;
        for (const std::optional<Resistor>& resistor : {arm, position.r2}) {
            if (!resistor) {
                continue;
            }
            for (double value : {resistor->first, resistor->second}) {
                if (value != 0.0) {
                    visit(value);
                }
            }
        }
    }
}

}  // namespace

int resistor_count(const BuildFigures& build) {
    int count = 0;
    each_resistor(build, [&count](double) { ++count; });
    return count;
}

std::vector<OrderLine> bill_of_materials(const BuildFigures& build, int channels) {
    std::vector<double> values;
    each_resistor(build, [&values](double value) { values.push_back(value); });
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
