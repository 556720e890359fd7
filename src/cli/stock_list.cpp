/*
 * Reads a CSV stock list into a standard::Stock, or gives the line and rule of the first fault.
 * read_stock_list finds the columns by name in the first record, then turns the later records into
 * rows, returning at the first one that breaks a rule. read_stock_file wraps it for the command
 * line: it loads the file the design names, puts the option and file name in front of any refusal,
 * and stores the stock in the design.
 */
#include "cli/stock_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "cli/option_table.h"
#include "cli/quote_argument.h"
#include "cli/resistance_text.h"
#include "cli/value_text.h"
#include "formats/csv_reader.h"
#include "formats/number_text.h"
#include "platform/file_text.h"
#include "standard/series.h"

namespace attenuator::cli {
namespace {

// Used directly as an index into COLUMN_NAMES and the table of column positions, so the order here
// must match the names and COLUMN_COUNT must stay last.
enum Column { value_column, count_column, measured_column, label_column, COLUMN_COUNT };

constexpr std::array<std::string_view, COLUMN_COUNT> COLUMN_NAMES = {"value_ohm", "count",
                                                                     "measured_ohm", "label"};

// A field without the blanks a spreadsheet may leave around it.
std::string_view trimmed(std::string_view field) {
    // Spaces and tabs go, but a line break inside a quoted field stays and reaches the later
    // checks. The result is a view into the field.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!field.empty() && blank(field.front())) {
        field.remove_prefix(1);
    }
    while (!field.empty() && blank(field.back())) {
        field.remove_suffix(1);
    }
    return field;
}

std::string named(Column column, std::string_view text) {
    return std::string(COLUMN_NAMES[column]) + " " + quote_argument(text);
}

// A resistance as the stock list writes it, or the rule it breaks.
std::variant<double, std::string> resistance_field(Column column, std::string_view text) {
    const ValueRead read = read_resistance(text);
    if (!read.is_value) {
        return named(column, text) + " is not a resistance (470, 4k7, 2M2)";
    }
    // Applies to the marked value alone; a measured one is read without this check. 0R5 is
    // readable as 0.5 ohm, yet lies below the lowest value of 1.
    if (!standard::in_range(read.value)) {
        return named(column, text) + " is out of range " + resistance_range_text();
    }
    return read.value;
}

}  // namespace

std::variant<standard::Stock, StockRefusal> read_stock_list(std::string_view text) {
    const formats::CsvRead csv = formats::read_csv(text);
    if (csv.records.empty()) {
        if (csv.fault) {
            return StockRefusal{csv.fault->line, csv.fault->what};
        }
        return StockRefusal{0,
                            "empty: its first line names the columns value_ohm, then count or "
                            "measured_ohm, and optionally label"};
    }
    // Where each column stands in a record.
    std::array<std::optional<std::size_t>, COLUMN_COUNT> at;
    const formats::CsvRecord& header = csv.records.front();
    for (std::size_t field = 0; field < header.fields.size(); ++field) {
        const std::string_view name = trimmed(header.fields[field]);
        for (std::size_t column = 0; column < COLUMN_COUNT; ++column) {
            // Names match exactly, so Count is not count. A name that matches none is passed over,
            // and its cells then matter just for telling blank rows and for the number of fields.
            if (name != COLUMN_NAMES[column]) {
                continue;
            }
            if (at[column]) {
                return StockRefusal{header.line,
                                    "the column " + std::string(name) + " is named twice"};
            }
            at[column] = field;
        }
    }
    constexpr std::string_view COLUMNS =
        " (the columns are value_ohm, then count or measured_ohm, and optionally label)";
    if (!at[value_column]) {
        return StockRefusal{header.line, "no column value_ohm" + std::string(COLUMNS)};
    }
    // Both columns may be present; each row then fills one of them.
    if (!at[count_column] && !at[measured_column]) {
        return StockRefusal{header.line, "no column count or measured_ohm" + std::string(COLUMNS)};
    }
    standard::Stock stock;
    for (std::size_t r = 1; r < csv.records.size(); ++r) {
        const formats::CsvRecord& record = csv.records[r];
        const auto refused = [&record](std::string rule) {
            return StockRefusal{record.line, std::move(rule)};
        };
        // A row of blanks or of empty cells, as a spreadsheet saves an empty row, is a blank
        // line.
        if (std::ranges::all_of(record.fields,
                                [](const std::string& field) { return trimmed(field).empty(); })) {
            continue;
        }
        // Equal widths keep the positions found in the first line within this record's fields.
        if (record.fields.size() != header.fields.size()) {
            return refused(std::to_string(record.fields.size()) +
                           (record.fields.size() == 1 ? " field" : " fields") +
                           " where the first line has " + std::to_string(header.fields.size()));
        }
        // A column the first line lacks reads as empty, so the checks below treat it like an empty
        // cell.
        const auto field = [&](Column column) -> std::string_view {
            return at[column] ? trimmed(record.fields[*at[column]]) : std::string_view();
        };
        standard::StockRow row;
        row.line = record.line;
        if (field(value_column).empty()) {
            return refused("no value_ohm");
        }
        const auto value = resistance_field(value_column, field(value_column));
        if (const auto* rule = std::get_if<std::string>(&value)) {
            return refused(*rule);
        }
        row.value_ohm = std::get<double>(value);
        const std::string_view count = field(count_column);
        const std::string_view measured = field(measured_column);
        if (!count.empty() && !measured.empty()) {
            return refused(
                "both count and measured_ohm: a row is a count of pieces or one "
                "measured piece");
        }
        if (count.empty() && measured.empty()) {
            return refused("no count or measured_ohm");
        }
        if (!count.empty()) {
            const CountRead read = read_count(count);
            if (!read.is_value) {
                return refused(named(count_column, count) +
                               " is not a count (a whole number, 0 or more)");
            }
            if (read.value > STOCK_COUNT_MAX) {
                return refused(named(count_column, count) + " is out of range (0 to " +
                               std::to_string(STOCK_COUNT_MAX) + ")");
            }
            row.count = read.value;
        } else {
            // A piece at the bottom of the range may measure below it.
            const ValueRead reading = read_resistance(measured);
            if (!reading.is_value || !(reading.value > 0.0)) {
                return refused(named(measured_column, measured) +
                               " is not a resistance (470, 4k7, 4712.5)");
            }
            const double ohms = reading.value;
            // With the limit at 20 %, 5k7 marked 4k7 is 1000 ohms off where 940 are allowed, and
            // is refused; 12M marked 10M is exactly at the limit and passes. An infinite reading
            // gives an infinite difference and is refused here too.
            if (!(std::fabs(ohms - row.value_ohm) <=
                  row.value_ohm * MEASURED_DEVIATION_MAX_PERCENT / 100.0)) {
                return refused(named(measured_column, measured) + " is more than " +
                               formats::shortest_text(MEASURED_DEVIATION_MAX_PERCENT) +
                               " % from the marked " + resistance_text(row.value_ohm));
            }
            // A measured row stands for one piece, while a counted row leaves measured_ohm unset.
            row.count = 1;
            row.measured_ohm = ohms;
        }
        const std::string_view label = field(label_column);
        if (label.size() > STOCK_LABEL_MAX) {
            return refused("label " + quote_argument(label) + " is longer than " +
                           std::to_string(STOCK_LABEL_MAX) + " characters");
        }
        if (!std::ranges::all_of(label, is_printable_ascii)) {
            return refused("label " + quote_argument(label) +
                           " is not printable ASCII, which every report can show");
        }
        // Copied, because the view points into csv, which is gone once the function returns.
        row.label = std::string(label);
        stock.rows.push_back(std::move(row));
    }
    // Looked at after the rows, so that a row's fault on an earlier line is reported first. The
    // rows read so far are then dropped rather than returned as a partial stock.
    if (csv.fault) {
        return StockRefusal{csv.fault->line, csv.fault->what};
    }
    // A first line with no rows after it gives an empty stock, not a refusal.
    return stock;
}

std::optional<std::string> read_stock_file(command_design::DesignRequest& design) {
    if (!design.stock_file) {
        return std::nullopt;
    }
    const std::string head =
        option_name(OptionId::stock) + " " + quote_argument(*design.stock_file) + ": ";
    const platform::FileText file =
        platform::read_file_text(*design.stock_file, STOCK_FILE_MAX_BYTES);
    if (!file.ok) {
        return head + file.error;
    }
    auto read = read_stock_list(file.text);
    if (const auto* refusal = std::get_if<StockRefusal>(&read)) {
        return head + (refusal->line > 0 ? "line " + std::to_string(refusal->line) + ": " : "") +
               refusal->rule;
    }
    design.stock = std::move(std::get<standard::Stock>(read));
    // Tests the stock just stored, so it must follow the move, and design keeps that stock even
    // when this refuses. Without stock_only an empty stock is accepted.
    if (design.stock_only && !standard::stock_values(*design.stock)) {
        return head + "no pieces to choose from with " + option_name(OptionId::stock_only);
    }
    return std::nullopt;
}

}  // namespace attenuator::cli
