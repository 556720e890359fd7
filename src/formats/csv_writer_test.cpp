/*
 * Compares csv_text's output with literal text, byte for byte: first single fields, which
 * csv_field_of cuts out of a one-cell table, then whole tables. The last test holds json_text to
 * the same rule on row widths.
 */
#include "formats/csv_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "formats/json_writer.h"

namespace attenuator::formats {
namespace {

// A table of one text column, one row per text: the CSV of each text is the line after the
// header.
std::string csv_field_of(const std::string& text) {
    const Table table{{"text"}, {{Cell{text}}}};
    const std::string csv = csv_text(table);
    const std::string header = "text\r\n";
    EXPECT_EQ(csv.substr(0, header.size()), header);
    EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
    // Takes off the 6 characters of the header line and the final CR LF. For a,b the whole text
    // has 13 characters, and 13 - 6 - 2 leaves the 5 of the quoted field.
    return csv.substr(header.size(), csv.size() - header.size() - 2);
}

TEST(CsvText, QuotesOnlyFieldsThatNeedItAndDoublesTheirQuotes) {
    const struct {
        std::string text;
        std::string field;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {" spaced ", " spaced "},  // blanks belong to the field
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"\r\n", "\"\r\n\""},
        {"tab\there", "tab\there"},
        {"semi;colon", "semi;colon"},
        {"4.7k\xce\xa9", "4.7k\xce\xa9"},
        {"'single'", "'single'"},
    };
    for (const auto& [text, field] : cases) {
        EXPECT_EQ(csv_field_of(text), field) << text;
    }
}

TEST(CsvText, WritesTheHeaderThenEachRowWithCrLf) {
    // The rows take in the ends of the number formats: the least 64-bit integer, a negative zero
    // that keeps its sign, and the smallest positive double. Flags become 1 and 0.
    const Table table{
        {"position", "r2_ohm", "note"},
        {
            {Cell{std::int64_t{1}}, Cell{}, Cell{"no shunt, as the load"}},
            {Cell{std::int64_t{2}}, Cell{7618.829679172469}, Cell{""}},
            {Cell{std::int64_t{-3}}, Cell{1e5}, Cell{}},
            {Cell{std::numeric_limits<std::int64_t>::min()}, Cell{-0.0}, Cell{5e-324}},
            {Cell{Flag{true}}, Cell{Flag{false}}, Cell{}},
        },
    };
    EXPECT_EQ(csv_text(table),
              "position,r2_ohm,note\r\n"
              "1,,\"no shunt, as the load\"\r\n"
              "2,7618.829679172469,\r\n"
              "-3,1e+05,\r\n"
              "-9223372036854775808,-0,5e-324\r\n"
              "1,0,\r\n");
}

TEST(CsvText, QuotesColumnNamesLikeFields) {
    // Without rows the header line is still written.
    const Table table{{"a,b", "c\"d", "e"}, {}};
    EXPECT_EQ(csv_text(table), "\"a,b\",\"c\"\"d\",e\r\n");
}

TEST(CsvText, AnEmptyCellAndAnEmptyTextAreBothEmptyFields) {
    const Table table{{"x", "y", "z"}, {{Cell{}, Cell{""}, Cell{}}}};
    EXPECT_EQ(csv_text(table), "x,y,z\r\n,,\r\n");
}

// A row shorter or longer than the columns would write a record of the wrong width (or read
// past the row): refused instead.
TEST(CsvText, ARowOfAnotherWidthIsRefused) {
    for (const std::size_t cells : {std::size_t{1}, std::size_t{3}}) {
        // The first row has the right width and the second has one or three cells for two columns,
        // so checking just the first row would not pass. The parentheses matter: they ask for that
        // many empty cells.
        Table table{{"a", "b"}, {{Cell{1.0}, Cell{2.0}}, std::vector<Cell>(cells)}};
        EXPECT_THROW((void)csv_text(table), std::logic_error) << cells;
        EXPECT_THROW((void)json_text({{"rows", table}}), std::logic_error) << cells;
    }
}

}  // namespace
}  // namespace attenuator::formats
