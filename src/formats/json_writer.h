// JSON text of the program's documents: one object of named sections, each an object of
// fields (each a value or an array of values) or an array of such objects (a table), keys
// in the order given, one inner object per line, a newline at the end.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/table.h"

namespace attenuator::formats {

// A section of the document: an object of fields, a table (an array of objects keyed by
// its column names), a single value, or null.
using Section = std::variant<std::monostate, std::vector<Field>, Table, Cell>;

struct NamedSection {
    std::string_view name;
    Section value;
};

// The whole document. Numbers as shortest_text writes them (a value that is not finite,
// which JSON cannot hold, as null), whole numbers in decimal, empty cells as null, texts
// quoted with the escapes JSON requires. Throws as check_rows for a table's short or long row.
std::string json_text(const std::vector<NamedSection>& sections);

}  // namespace attenuator::formats
