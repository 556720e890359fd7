/*
 * Writes a table as CSV into one string: after check_rows, column names go through append_field,
 * and cells through append_cell, which passes texts on to append_field.
 */
#include "formats/csv_writer.h"

#include "formats/number_text.h"

namespace attenuator::formats {
namespace {

void append_field(std::string& out, std::string_view text) {
    // Blanks alone do not call for quotes, and an empty text adds nothing.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    // The text say "hi" becomes "say ""hi""" here.
    out += '"';
    for (const char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

// An empty cell is the empty field.
void append_cell(std::string& out, const Cell& cell) {
    // True means the cell is already written as a number.
    if (append_number(out, cell)) {
        return;
    }
    if (const auto* words = std::get_if<std::string_view>(&cell)) {
        append_field(out, *words);
    } else if (const auto* flag = std::get_if<Flag>(&cell)) {
        out += flag->set ? '1' : '0';
    }
}

}  // namespace

std::string csv_text(const Table& table) {
    check_rows(table);
    std::string out;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        append_field(out, table.columns[i]);
    }
    out += "\r\n";
    for (const auto& row : table.rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            append_cell(out, row[i]);
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace attenuator::formats
