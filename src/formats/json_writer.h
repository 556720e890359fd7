// JSON text of the program's documents: one object of named sections, each an object of
// fields (each a value or an array of values) or an array of such objects (a table), keys
// in the order given, one inner object per line, a newline at the end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/table.h"

namespace attenuator::formats {

// A table whose every row holds one key more, items_name at index items_at among its keys:
// an array of objects of the row's own (items, one table by row).
struct NestedTable {
    Table table;
    std::size_t items_at = 0;  // at most the table's column count
    std::string_view items_name;
    std::vector<Table> items;  // as many as the table's rows
};

// A section of the document: an object of fields, a table (an array of objects keyed by
// its column names), a table with an array in each row, a single value, or null.
using Section = std::variant<std::monostate, std::vector<Field>, Table, Cell, NestedTable>;

struct NamedSection {
    std::string_view name;
    Section value;
};

// The whole document. Numbers as shortest_text writes them (a value that is not finite,
// which JSON cannot hold, as null), whole numbers in decimal, empty cells as null, texts
// quoted with the escapes JSON requires. Throws as check_rows for a table's short or long row,
// and std::logic_error for a nested table without one table of items per row or with items_at
// beyond its columns.
std::string json_text(const std::vector<NamedSection>& sections);

}  // namespace attenuator::formats
