// How the sections of a design from the command line write their values: a figure that may
// be absent as a cell, and an attenuation as the report shows it.
#pragma once

#include <optional>
#include <string>

#include "formats/table.h"
#include "report/text_grid.h"

namespace attenuator::command_design {

// The decimals of every attenuation the report's sections show.
inline constexpr int DB_DECIMALS = 3;

// The report formatter's conversion of a real with decimals, signed ("%+.3f") or not.
inline std::string fixed_format(int decimals, bool signed_value = false) {
    return std::string(signed_value ? "%+." : "%.") + std::to_string(decimals) + "f";
}

// An attenuation in dB as the report's sections show it.
inline std::string decibels_text(double db) {
    return formatted_text(fixed_format(DB_DECIMALS), {db});
}

// value, or an empty cell (CSV's empty field, JSON's null).
inline formats::Cell optional_cell(const std::optional<double>& value) {
    return value ? formats::Cell{*value} : formats::Cell{};
}

// The figure of a record that may be absent, or an empty cell.
template <typename Record>
formats::Cell optional_cell(const std::optional<Record>& record, double Record::*figure) {
    return record ? formats::Cell{(*record).*figure} : formats::Cell{};
}

}  // namespace attenuator::command_design
