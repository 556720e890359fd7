/*
 * Walks the pieces of a build through each_piece, either to count them or to merge them into one
 * order line per value. The merge looks up each piece's power by the same part index and slot that
 * the walk supplies, so largest_power must return its powers in that layout.
 */
#include "standard/bill_of_materials.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

#include "model/power.h"

namespace attenuator::standard {

namespace {

// Visits every piece soldered for one channel: its part's index, its slot and its value.
template <typename Visit>
void each_piece(const model::Build& build, Visit visit) {
    for (std::size_t index = 0; index < build.parts.size(); ++index) {
        const model::Resistor& resistor = build.parts[index].resistor;
        for (std::size_t slot = 0; slot < resistor.part_count(); ++slot) {
            visit(index, slot, resistor.part(slot));
        }
    }
}

// The series arm first, then by place.
bool listed_before(const model::Role& a, const model::Role& b) {
    const auto key = [](const model::Role& role) {
        return std::pair(role.arm == model::Arm::series ? 0 : 1, role.place);
    };
    return key(a) < key(b);
}

}  // namespace

int resistor_count(const model::Build& build) {
    int count = 0;
    each_piece(build, [&count](std::size_t, std::size_t, double) { ++count; });
    return count;
}

std::vector<OrderLine> bill_of_materials(const model::Build& build, int channels, double level_v) {
    const std::vector<model::PiecePowers> powers = model::largest_power(build, level_v);
    // The map's order gives the ascending lines. Keys compare as exact doubles, so pieces merge
    // only when their values are identical.
    std::map<double, OrderLine> by_value;
    each_piece(build, [&](std::size_t index, std::size_t slot, double value) {
        // A new value starts with quantity 0 and power 0.0, so the sum and the maximum need no
        // special first case.
        OrderLine& line = by_value[value];
        line.value = value;
        line.quantity += channels;
        const model::Role role = build.parts[index].role;
        // A joined pair of equal pieces names its role once but counts twice: for 2 channels it
        // adds 4 to the quantity.
        if (std::find(line.roles.begin(), line.roles.end(), role) == line.roles.end()) {
            line.roles.push_back(role);
        }
        line.power_max_w = std::max(line.power_max_w, powers[index][slot]);
    });
    std::vector<OrderLine> lines;
    for (auto& [value, line] : by_value) {
        // Sorted here because roles were gathered in the order of build.parts.
        std::sort(line.roles.begin(), line.roles.end(), listed_before);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace attenuator::standard
