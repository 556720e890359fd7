// Comma-separated values read as spreadsheets write them (RFC 4180): fields split at commas,
// records ended by LF or CR LF, quoted fields that may hold commas, quotes and line breaks.
// A builder's stock list comes in this form.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace attenuator::formats {

// One record of a CSV text: its fields as written (quotes removed, "" read as "), and the
// line (1-based) on which it begins.
struct CsvRecord {
    std::size_t line = 0;
    std::vector<std::string> fields;
};

// Where a text is not CSV: the line (1-based) and what is wrong, as a short lower-case phrase
// without a full stop (e.g. "a quoted field is not closed").
struct CsvFault {
    std::size_t line = 0;
    std::string what;
};

struct CsvRead {
    std::vector<CsvRecord> records;  // every record, blank lines left out
    std::optional<CsvFault> fault;   // the first fault; records then holds those before it
};

// The records of the text. A byte order mark at its start is skipped; blanks are kept in an
// unquoted field, and left aside before a quoted field's opening quote and after its closing
// one; records may have different numbers of fields: the caller checks what it needs.
CsvRead read_csv(std::string_view text);

}  // namespace attenuator::formats
