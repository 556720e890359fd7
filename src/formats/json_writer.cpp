/*
 * Builds a JSON document by appending to one string, from the outside in: json_text writes the
 * outer object, append_section picks a writer by what the section holds, and keys and texts end in
 * append_string, other values in append_cell. Line breaks come from json_text and append_rows
 * alone; the rest stays on its row's line. Tables pass check_rows right before their rows are
 * written, as append_object indexes values by column. A throw on the way gives the caller no
 * partial text.
 */
#include "formats/json_writer.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "formats/number_text.h"

namespace attenuator::formats {
namespace {

void append_string(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // char may be signed: a UTF-8 byte such as 0xce would then be negative and pass for a
        // control character below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += HEX[byte >> 4];
            out += HEX[byte & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

// JSON has no number that is not finite: such a double, like an empty cell, is null.
void append_cell(std::string& out, const Cell& cell) {
    const auto* real = std::get_if<double>(&cell);
    // The finite test comes first so that an infinity or a NaN does not reach append_number; it
    // matches no branch below and ends as null.
    if ((real == nullptr || std::isfinite(*real)) && append_number(out, cell)) {
        return;
    }
    if (const auto* words = std::get_if<std::string_view>(&cell)) {
        append_string(out, *words);
    } else if (const auto* flag = std::get_if<Flag>(&cell)) {
        out += flag->set ? "true" : "false";
    } else {
        out += "null";
    }
}

// The array of items, one object per row, on the line of the object that holds it.
void append_items(std::string& out, const Table& items);

// An object of names and values; with items, items_name holding them comes at items_at.
void append_object(std::string& out, const std::vector<std::string_view>& names,
                   const std::vector<Cell>& values, const NestedTable* nested = nullptr,
                   const Table* items = nullptr) {
    out += '{';
    bool first = true;
    // Puts the separator before every key but the first, whether the key is a column's or the
    // items'.
    const auto append_key = [&](std::string_view name) {
        out += first ? "" : ", ";
        first = false;
        append_string(out, name);
        out += ": ";
    };
    // Runs one step past the last name, so that items_at equal to the column count puts the items
    // last: with three names and items_at 3, the step i = 3 writes just the items.
    for (std::size_t i = 0; i <= names.size(); ++i) {
        if (nested != nullptr && i == nested->items_at) {
            append_key(nested->items_name);
            append_items(out, *items);
        }
        if (i < names.size()) {
            append_key(names[i]);
            append_cell(out, values[i]);
        }
    }
    out += '}';
}

void append_items(std::string& out, const Table& items) {
    check_rows(items);
    out += '[';
    for (std::size_t i = 0; i < items.rows.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        // Passes no nested table, so the nesting ends at this level.
        append_object(out, items.columns, items.rows[i]);
    }
    out += ']';
}

void append_rows(std::string& out, const Table& table, const NestedTable* nested) {
    check_rows(table);
    out += '[';
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        out += i > 0 ? ",\n    " : "\n    ";
        // In range because append_section has compared the two counts before calling.
        append_object(out, table.columns, table.rows[i], nested,
                      nested != nullptr ? &nested->items[i] : nullptr);
    }
    // A table without rows stays on its key's line as [].
    out += table.rows.empty() ? "]" : "\n  ]";
}

void append_fields(std::string& out, const std::vector<Field>& fields) {
    out += '{';
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        append_string(out, fields[i].name);
        out += ": ";
        // The flag decides, not the number of items: an array without items is [] and not null.
        if (!fields[i].is_array) {
            append_cell(out, fields[i].value);
            continue;
        }
        out += '[';
        for (std::size_t k = 0; k < fields[i].items.size(); ++k) {
            if (k > 0) {
                out += ", ";
            }
            append_cell(out, fields[i].items[k]);
        }
        out += ']';
    }
    out += '}';
}

void append_section(std::string& out, const Section& section) {
    if (const auto* fields = std::get_if<std::vector<Field>>(&section)) {
        append_fields(out, *fields);
    } else if (const auto* table = std::get_if<Table>(&section)) {
        append_rows(out, *table, nullptr);
    } else if (const auto* nested = std::get_if<NestedTable>(&section)) {
        // Checked before writing because append_object would not notice: an items_at past the
        // columns matches no step and the items would be dropped, and too few item tables would be
        // read past their end.
        if (nested->items.size() != nested->table.rows.size() ||
            nested->items_at > nested->table.columns.size()) {
            throw std::logic_error("a nested table of " + std::to_string(nested->items.size()) +
                                   " item tables for " + std::to_string(nested->table.rows.size()) +
                                   " rows, at " + std::to_string(nested->items_at));
        }
        append_rows(out, nested->table, nested);
    } else if (const auto* value = std::get_if<Cell>(&section)) {
        append_cell(out, *value);
    } else {
        out += "null";
    }
}

}  // namespace

std::string json_text(const std::vector<NamedSection>& sections) {
    std::string out = "{";
    for (std::size_t i = 0; i < sections.size(); ++i) {
        out += i > 0 ? ",\n  " : "\n  ";
        append_string(out, sections[i].name);
        out += ": ";
        append_section(out, sections[i].value);
    }
    // Without sections the text is an opening and a closing brace on two lines.
    out += "\n}\n";
    return out;
}

}  // namespace attenuator::formats
