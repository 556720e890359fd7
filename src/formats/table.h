// A table of named columns, the one shape that the CSV and the JSON output are written from:
// CSV writes it as its header and rows, JSON as an array of objects keyed by the names.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace attenuator::formats {

// A yes or no: CSV's 1 or 0, JSON's true or false.
struct Flag {
    bool set = false;

    friend bool operator==(const Flag&, const Flag&) = default;
};

// One value of a table: empty (CSV's empty field, JSON's null), a number, a whole number
// (signed, or unsigned for a generator seed), a text that outlives the table (a keyword, or
// a text that the table's maker keeps), or a yes or no.
using Cell =
    std::variant<std::monostate, double, std::int64_t, std::uint64_t, std::string_view, Flag>;

struct Table {
    std::vector<std::string_view> columns;
    std::vector<std::vector<Cell>> rows;  // each as long as columns
};

// Throws std::logic_error unless every row of table is as long as its columns: a writer
// then refuses a table it would write wrongly.
inline void check_rows(const Table& table) {
    for (const std::vector<Cell>& row : table.rows) {
        if (row.size() != table.columns.size()) {
            throw std::logic_error("a row of " + std::to_string(row.size()) + " cells under " +
                                   std::to_string(table.columns.size()) + " columns");
        }
    }
}

// A named value of a JSON object, in the order written: one cell, or an array of cells.
struct Field {
    Field(std::string_view name_, Cell value_) : name(name_), value(value_) {}
    Field(std::string_view name_, std::vector<Cell> items_)
        : name(name_), items(std::move(items_)), is_array(true) {}

    std::string_view name;
    Cell value;               // unless is_array
    std::vector<Cell> items;  // with is_array
    bool is_array = false;
};

}  // namespace attenuator::formats
