// Comma-separated values as RFC 4180 has them: a header row, CR LF after every row, fields
// that hold a comma, a quote or a line break quoted with their quotes doubled.
#pragma once

#include <string>

#include "formats/table.h"

namespace attenuator::formats {

// The whole table as CSV text: the column names, then each row. Numbers as shortest_text
// writes them, whole numbers in decimal, empty cells as empty fields. Throws as check_rows.
std::string csv_text(const Table& table);

}  // namespace attenuator::formats
