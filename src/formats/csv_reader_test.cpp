/*
 * Checks read_csv in two ways: literal texts paired with the records or fault they must give, and
 * random tables that csv_text writes and read_csv reads back. Both ways compare through
 * has_records, which looks at line numbers as well as fields. The literal cases pass through
 * check, which also wants the fault's exact line and phrase, so rewording a message in the reader
 * fails here. The round trip takes its expectation from the rows by way of expected_records, not
 * from the written text, and its failures print the seed and the CSV text.
 */
#include "formats/csv_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "formats/csv_writer.h"
#include "test_seed.h"

namespace attenuator::formats {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Whether read has exactly the records expected, each at its line; failures name the case.
bool has_records(const CsvRead& read, const std::vector<CsvRecord>& expected,
                 const std::string& what) {
    // EXPECT and not ASSERT, since a fatal GoogleTest assertion cannot stand in a function that
    // returns a value. The sizes are compared again below because the loop indexes read.records by
    // the positions of expected.
    EXPECT_EQ(read.records.size(), expected.size()) << what;
    if (read.records.size() != expected.size()) {
        return false;
    }
    bool same = true;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read.records[i].line, expected[i].line) << what << ", record " << i;
        EXPECT_EQ(read.records[i].fields, expected[i].fields) << what << ", record " << i;
        // A failed EXPECT does not tell the caller anything, so the outcome is gathered by hand.
        // The round trip wraps it in ASSERT_TRUE and stops at the first bad table.
        same = same && read.records[i].line == expected[i].line &&
               read.records[i].fields == expected[i].fields;
    }
    return same;
}

// One literal text and what must come of it. Leaving out fault means the text must be read to its
// end without one.
struct Case {
    std::string_view name;
    std::string_view text;
    std::vector<CsvRecord> records;
    std::optional<CsvFault> fault = std::nullopt;
};

void check(const Case& c) {
    const CsvRead read = read_csv(c.text);
    // The result is dropped on purpose: with wrong records the fault is still compared, and both
    // failures show.
    has_records(read, c.records, std::string(c.name));
    // Fatal, because the lines below dereference read.fault once c.fault is known to be set. It
    // leaves just this call of check, so the loop over the cases goes on.
    ASSERT_EQ(read.fault.has_value(), c.fault.has_value()) << c.name;
    if (c.fault) {
        EXPECT_EQ(read.fault->line, c.fault->line) << c.name;
        EXPECT_EQ(read.fault->what, c.fault->what) << c.name;
    }
}

TEST(ReadCsv, SplitsRecordsAndFieldsWithTheLinesTheyBeginOn) {
    const Case cases[] = {
        {"nothing", "", {}},
        {"no final line break", "a,b,c", {{1, {"a", "b", "c"}}}},
        {"CR LF", "a,b\r\nc,d\r\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"LF", "a,b\nc,d\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"mixed line breaks", "a\r\nb\nc", {{1, {"a"}}, {2, {"b"}}, {3, {"c"}}}},
        {"a comma alone", ",", {{1, {"", ""}}}},
        {"commas alone", ",,\r\n", {{1, {"", "", ""}}}},
        {"a trailing comma", "a,\n", {{1, {"a", ""}}}},
        {"blank lines counted, not read", "\n\na\n\r\n\r\nb\n\n", {{3, {"a"}}, {6, {"b"}}}},
        {"only blank lines", "\r\n\n\r\n", {}},
        {"blanks kept", " a , b \t\r\n  \r\n", {{1, {" a ", " b \t"}}, {2, {"  "}}}},
        {"field counts may differ",
         "a,b\nc\n,,,\n",
         {{1, {"a", "b"}}, {2, {"c"}}, {3, {"", "", "", ""}}}},
        {"other separators are text", "a;b\tc|d", {{1, {"a;b\tc|d"}}}},
        {"UTF-8 kept",
         "4.7k\xce\xa9,\xc2\xb5"
         "F",
         {{1,
           {"4.7k\xce\xa9",
            "\xc2\xb5"
            "F"}}}},
        {"byte order mark skipped",
         "\xEF\xBB\xBF"
         "a,b\r\n",
         {{1, {"a", "b"}}}},
        {"byte order mark alone", "\xEF\xBB\xBF", {}},
        {"byte order mark before a quote", "\xEF\xBB\xBF\"a,b\"", {{1, {"a,b"}}}},
        {"byte order mark kept past the start",
         "x,\xEF\xBB\xBF"
         "y",
         {{1,
           {"x",
            "\xEF\xBB\xBF"
            "y"}}}},
        {"a second byte order mark is text", "\xEF\xBB\xBF\xEF\xBB\xBF", {{1, {"\xEF\xBB\xBF"}}}},
        {"quoted comma", "\"a,b\",c", {{1, {"a,b", "c"}}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",x", {{1, {"say \"hi\"", "x"}}}},
        {"a quote alone", "\"\"\"\"", {{1, {"\""}}}},
        {"an empty quoted field is a record", "\"\"\n", {{1, {""}}}},
        {"empty quoted fields", "\"\",\"\"", {{1, {"", ""}}}},
        {"quoted then empty", "\"a\",\r\n", {{1, {"a", ""}}}},
        {"quoted last field", "a,\"b\"\r\nc", {{1, {"a", "b"}}, {2, {"c"}}}},
        {"quoted LF counts a line", "\"two\nlines\",x\ny", {{1, {"two\nlines", "x"}}, {3, {"y"}}}},
        {"quoted CR LF counts a line",
         "\"crlf\r\ninside\"\r\nnext",
         {{1, {"crlf\r\ninside"}}, {3, {"next"}}}},
        {"quoted lone CR is text", "\"lone\rcr\"\nz", {{1, {"lone\rcr"}}, {2, {"z"}}}},
        {"quoted line breaks only", "\"\n\n\",\"\r\n\"\nb", {{1, {"\n\n", "\r\n"}}, {5, {"b"}}}},
        {"quoted blank line", "\"a\n\nb\"", {{1, {"a\n\nb"}}}},
        {"blanks around quoted fields left aside",
         "a, \"b, c\" ,\t\" d \"\t\n \"e\"",
         {{1, {"a", "b, c", " d "}}, {2, {"e"}}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

TEST(ReadCsv, StopsAtTheFirstFaultWithTheRecordsBeforeIt) {
    // The phrases are compared whole, so these must match the reader's wording letter for letter.
    const std::string cr = "a carriage return without a line feed";
    const std::string inside = "a quote inside an unquoted field";
    const std::string after = "text after a quoted field's closing quote";
    const std::string open = "a quoted field is not closed";
    const std::string nul = "a NUL byte";
    const Case cases[] = {
        {"a CR alone", "\r", {}, CsvFault{1, cr}},
        {"a CR inside a field", "a\rb\n", {}, CsvFault{1, cr}},
        {"a CR ending the text", "a,b\r", {}, CsvFault{1, cr}},
        {"a CR CR LF", "a\r\r\n", {}, CsvFault{1, cr}},
        {"a CR beginning a line", "a\n\rb", {{1, {"a"}}}, CsvFault{2, cr}},
        {"a CR after a closing quote", "\"a\"\rb", {}, CsvFault{1, cr}},
        {"a quote inside a field", "a\"b", {}, CsvFault{1, inside}},
        {"a quote ending a field", "x\nab\"\"", {{1, {"x"}}}, CsvFault{2, inside}},
        {"a quote after a letter and a blank", "a, x \"b\"", {}, CsvFault{1, inside}},
        {"text after the closing quote", "\"a\"b", {}, CsvFault{1, after}},
        {"a blank and text after the closing quote", "\"a\" b,c", {}, CsvFault{1, after}},
        {"text after a doubled quote's closing quote", "\"a\"\"b\"c", {}, CsvFault{1, after}},
        {"text after a closing quote lines later",
         "x\n\"a\nb\"c\n",
         {{1, {"x"}}},
         CsvFault{3, after}},
        {"a quote alone", "\"", {}, CsvFault{1, open}},
        {"a doubled quote does not close", "\"a\"\"", {}, CsvFault{1, open}},
        {"not closed, told where it began",
         "a\nb\n\"open,\nmore\r\n\n",
         {{1, {"a"}}, {2, {"b"}}},
         CsvFault{3, open}},
        {"not closed in a later field", "a,\"b", {}, CsvFault{1, open}},
        {"a NUL alone", "\0"sv, {}, CsvFault{1, nul}},
        {"a NUL in a field", "a,b\nc\0d\n"sv, {{1, {"a", "b"}}}, CsvFault{2, nul}},
        {"a NUL in a quoted field", "x\n\"a\n\0\""sv, {{1, {"x"}}}, CsvFault{3, nul}},
        {"a NUL after a closing quote", "\"a\"\0"sv, {}, CsvFault{1, nul}},
        {"a NUL after a blank line", "\n\n,\0"sv, {}, CsvFault{3, nul}},
        {"the first of two faults", "a\"b\n\"c", {}, CsvFault{1, inside}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A field of random pieces: plain letters, blanks and everything the writer must quote.
std::string random_field(std::mt19937_64& random) {
    // Pieces also combine into new cases: "\r" followed by "\n" makes a CR LF, and two single
    // quotes make a doubled one. The two bytes of the UTF-8 letter stay together as one piece.
    static const std::string_view pieces[] = {
        "a",  "Z",  "9",    " ",    "\t", ",",        "\"", "\"\"",
        "\n", "\r", "\r\n", "\n\r", ";",  "\xce\xa9", "'",
    };
    std::string field;
    // From 0 to 6 pieces, so about one field in seven is empty. In a one-column table such a field
    // gives the empty line that expected_records leaves out.
    const auto count = random() % 7;
    for (std::uint64_t i = 0; i < count; ++i) {
        field += pieces[random() % std::size(pieces)];
    }
    return field;
}

// What a reader must find in csv_text's text of the table: every row at its line, where the
// fields' own line feeds count as lines. A row of one empty field is written as an empty
// line, which CSV cannot tell from a blank line: it is left out, its line still counted.
std::vector<CsvRecord> expected_records(const std::vector<std::vector<std::string>>& rows) {
    std::vector<CsvRecord> records;
    std::size_t line = 1;
    for (const auto& fields : rows) {
        // Both conditions are needed: a row of two empty fields is written as a comma and does
        // count as a record.
        if (!(fields.size() == 1 && fields[0].empty())) {
            records.push_back({line, fields});
        }
        // The row's own CR LF, counted for a row left out as well.
        line += 1;
        for (const auto& field : fields) {
            line += static_cast<std::size_t>(std::count(field.begin(), field.end(), '\n'));
        }
    }
    return records;
}

TEST(ReadCsv, ReadsBackWhatTheWriterWrites) {
    const std::uint64_t seed = testing::test_seed("ReadCsv round trips", 20260620);
    // The standard fixes this engine's sequence, and plain remainders are taken from it instead of
    // library distributions, whose results may differ between implementations. A printed seed
    // therefore gives the same tables again.
    std::mt19937_64 random(seed);
    for (int table_index = 0; table_index < 400; ++table_index) {
        // One to five columns and, below, zero to seven rows, so a header with nothing under it
        // occurs too.
        const std::size_t column_count = 1 + random() % 5;
        const std::size_t row_count = random() % 8;
        // Each row as a reader should find it, the header first, and what kind of cell
        // each field of the others is written from.
        enum Kind { empty_cell, whole_number, words };
        std::vector<std::vector<std::string>> rows(1 + row_count);
        // kinds[0] stays empty, as header fields are texts in every table; the loops over kinds
        // start at row 1.
        std::vector<std::vector<Kind>> kinds(1 + row_count);
        for (std::size_t i = 0; i < column_count; ++i) {
            rows[0].push_back(random_field(random));
        }
        for (std::size_t r = 1; r <= row_count; ++r) {
            for (std::size_t i = 0; i < column_count; ++i) {
                // Three cells in four are texts, one in eight is empty and one in eight a whole
                // number.
                const Kind kind = random() % 4 != 0   ? words
                                  : random() % 2 == 0 ? empty_cell
                                                      : whole_number;
                kinds[r].push_back(kind);
                // The cast makes use of all 64 bits, so about half of the numbers are negative.
                // Their decimal text is both what the reader should find and the source of the
                // cell's value further down.
                rows[r].push_back(kind == empty_cell ? ""
                                  : kind == whole_number
                                      ? std::to_string(static_cast<std::int64_t>(random()))
                                      : random_field(random));
            }
        }
        // The table refers to the texts of rows, which stay where they are from here on.
        Table table;
        for (const auto& name : rows[0]) {
            table.columns.push_back(name);
        }
        for (std::size_t r = 1; r <= row_count; ++r) {
            auto& cells = table.rows.emplace_back();
            for (std::size_t i = 0; i < column_count; ++i) {
                if (kinds[r][i] == empty_cell) {
                    // An empty cell and an empty text both come out as an empty field, so the
                    // expected text is "" for either.
                    cells.emplace_back();
                } else if (kinds[r][i] == whole_number) {
                    // stoll returns long long, which need not be the same type as std::int64_t, so
                    // the cell's type is named.
                    cells.emplace_back(std::int64_t{std::stoll(rows[r][i])});
                } else {
                    cells.emplace_back(std::string_view(rows[r][i]));
                }
            }
        }
        const std::string text = csv_text(table);
        const std::vector<CsvRecord> expected = expected_records(rows);
        const std::string what = "table " + std::to_string(table_index) + " (seed " +
                                 std::to_string(seed) + ") in " + ::testing::PrintToString(text);
        // All three must give the same records: a byte order mark does not move the line numbers,
        // and the last record may end with the text. Cutting two characters is possible for every
        // table, since even a header alone ends in CR LF.
        const std::string variants[] = {text, "\xEF\xBB\xBF" + text,
                                        text.substr(0, text.size() - 2)};
        for (const std::string& variant : variants) {
            const CsvRead read = read_csv(variant);
            // The message may dereference the fault because GoogleTest evaluates what is streamed
            // only when the assertion fails.
            ASSERT_FALSE(read.fault.has_value())
                << what << ": " << read.fault->what << " at line " << read.fault->line;
            ASSERT_TRUE(has_records(read, expected, what));
        }
    }
}

}  // namespace
}  // namespace attenuator::formats
