// How the sections of a design from the command line write their values: a figure that may
// be absent as a cell, and an attenuation as the report shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/table.h"
#include "model/ideal_design.h"
#include "report/report_lines.h"
#include "report/text_grid.h"
#include "topology/topologies.h"

namespace attenuator::command_design {

// The mark of an unbuildable position's row (model::unbuildable), which a note under the
// table explains.
inline constexpr std::string_view UNBUILDABLE_MARK = "*";

// A whole number as the report's sections write it.
inline std::string whole_text(std::int64_t value) {
    return formatted_text("%d", {ReportArg::whole(value)});
}

// A count of things, the noun in the plural but for one: "1 channel", "64 codes".
inline std::string counted_text(std::int64_t count, std::string_view noun) {
    return whole_text(count).append(" ").append(noun).append(count == 1 ? "" : "s");
}

// A word with its first letter in upper case: "Ladder", "Stock".
inline std::string capitalised(std::string_view word) {
    std::string text(word);
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') {
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    }
    return text;
}

// How the report names and numbers the rows of a table: the rotary builds' positions from 1,
// the relay build's codes (its relays' binary number) from 0.
struct Numbering {
    std::string_view heading;  // the first column's heading
    std::string_view name;     // in a sentence: "at position 3", "at code 31"
    int first;                 // the number of the first row
    bool mute_numbered;        // a mute position has a number, or (no code of its own) "mute"

    std::string number_text(std::size_t index) const {
        return whole_text(static_cast<std::int64_t>(index) + first);
    }
    // The first column of row index, a mute position's where mute, marked where the row's
    // position is unbuildable.
    std::string row_text(std::size_t index, bool mute, bool unbuildable = false) const {
        if (mute && !mute_numbered) {
            return std::string(MUTE_TEXT);
        }
        return number_text(index) + (unbuildable ? std::string(UNBUILDABLE_MARK) : "");
    }
    // Where a figure is, in a sentence: "position 3", "code 31", "the mute position",
    // "position 2 (unbuildable)".
    std::string place_text(std::size_t index, bool mute, bool unbuildable) const {
        if (mute) {
            return "the mute position";
        }
        return std::string(name) + " " + number_text(index) + (unbuildable ? " (unbuildable)" : "");
    }
};

inline constexpr Numbering POSITIONS{"Pos", "position", 1, true};
inline constexpr Numbering CODES{"Code", "code", 0, false};

inline const Numbering& numbering_of(topology::BuildKind build) {
    return build == topology::BuildKind::relay ? CODES : POSITIONS;
}

// The decimals of every attenuation the report's sections show.
inline constexpr int DB_DECIMALS = 3;

// The report formatter's conversion of a real with decimals, signed ("%+.3f") or not.
inline std::string fixed_format(int decimals, bool signed_value = false) {
    return std::string(signed_value ? "%+." : "%.") + std::to_string(decimals) + "f";
}

// An attenuation in dB as the report's sections show it, at DB_DECIMALS or at decimals.
inline std::string decibels_text(double db, int decimals = DB_DECIMALS) {
    return formatted_text(fixed_format(decimals), {db});
}

// With a mute position (the last of positions, one per row of table), the column mute: 1 on
// its row, 0 on the others; none without one.
inline void append_mute_column(formats::Table& table,
                               const std::vector<model::IdealPosition>& positions) {
    if (positions.empty() || !positions.back().mute) {
        return;
    }
    table.columns.push_back("mute");
    for (std::size_t i = 0; i < positions.size(); ++i) {
        table.rows[i].push_back(formats::Flag{positions[i].mute});
    }
}

// value, or an empty cell (CSV's empty field, JSON's null).
inline formats::Cell optional_cell(const std::optional<double>& value) {
    return value ? formats::Cell{*value} : formats::Cell{};
}
inline formats::Cell optional_cell(const std::optional<std::int64_t>& value) {
    return value ? formats::Cell{*value} : formats::Cell{};
}

// The figure of a record that may be absent, or an empty cell.
template <typename Record>
formats::Cell optional_cell(const std::optional<Record>& record, double Record::*figure) {
    return record ? formats::Cell{(*record).*figure} : formats::Cell{};
}

}  // namespace attenuator::command_design
