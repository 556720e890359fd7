#include "cli/stock_list.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace attenuator::cli {
namespace {

struct Accepted {
    std::string text;
    std::vector<standard::StockRow> rows;
};

TEST(StockList, RowsOfCountsAndMeasuredPiecesByTheirColumnNames) {
    const Accepted cases[] = {
        {"value_ohm,count\n4k7,3\n", {{4700.0, 3, std::nullopt, "", 2}}},
        // Columns in any order, blanks around the names and fields, columns of the builder's
        // own left aside, a blank line counted but not read.
        {" label , notes,measured_ohm,value_ohm ,count\nA1,new,4712.5,4k7,\n\nbag 2,,, 10K , 0\n",
         {{4700.0, 1, 4712.5, "A1", 2}, {10e3, 0, std::nullopt, "bag 2", 4}}},
        // A spreadsheet's export: a byte order mark, CR LF, a quoted label with a comma.
        {"\xEF\xBB\xBFvalue_ohm,count,label\r\n2M2,1000000,\"drawer 3, left\"\r\n1R,1,\r\n",
         {{2.2e6, 1000000, std::nullopt, "drawer 3, left", 2}, {1.0, 1, std::nullopt, "", 3}}},
        // Measured pieces at the edges of their band, and below the 1 ohm a marked value needs.
        {"value_ohm,measured_ohm\n1,0.8\n10M,12M\n",
         {{1.0, 1, 0.8, "", 2}, {10e6, 1, 12e6, "", 3}}},
        // Rows a spreadsheet saves empty, and a line of blanks, are blank lines.
        {"value_ohm,count,label\n,,\n 1k , 2,a\n \t \n\"\",,\n",
         {{1000.0, 2, std::nullopt, "a", 3}}},
        // The first line alone: a stock of nothing.
        {"value_ohm,count\n", {}},
    };
    for (const Accepted& c : cases) {
        const auto read = read_stock_list(c.text);
        const auto* stock = std::get_if<standard::Stock>(&read);
        ASSERT_NE(stock, nullptr) << c.text << std::get<StockRefusal>(read).rule;
        ASSERT_EQ(stock->rows.size(), c.rows.size()) << c.text;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const standard::StockRow& got = stock->rows[i];
            const standard::StockRow& want = c.rows[i];
            EXPECT_EQ(got.value_ohm, want.value_ohm) << c.text;
            EXPECT_EQ(got.count, want.count) << c.text;
            EXPECT_EQ(got.measured_ohm, want.measured_ohm) << c.text;
            EXPECT_EQ(got.label, want.label) << c.text;
            EXPECT_EQ(got.line, want.line) << c.text;
        }
    }
}

struct Refused {
    std::string text;
    std::size_t line;
    std::string rule;
};

TEST(StockList, EachFaultRefusedWithItsLineAndRule) {
    const std::string columns =
        " (the columns are value_ohm, then count or measured_ohm, and optionally label)";
    const Refused cases[] = {
        {"", 0,
         "empty: its first line names the columns value_ohm, then count or measured_ohm, and "
         "optionally label"},
        {"\n\n", 0,
         "empty: its first line names the columns value_ohm, then count or measured_ohm, and "
         "optionally label"},
        {"value,count\n1k,2\n", 1, "no column value_ohm" + columns},
        {"value_ohm,label\n1k,a\n", 1, "no column count or measured_ohm" + columns},
        {"value_ohm,count,Count,count\n", 1, "the column count is named twice"},
        {"value_ohm,count\n1k,2\n4k7x,2\n", 3,
         "value_ohm '4k7x' is not a resistance (470, 4k7, 2M2)"},
        {"value_ohm,count\n0R5,2\n", 2, "value_ohm '0R5' is out of range (1 to 10M)"},
        {"value_ohm,count\n,2\n", 2, "no value_ohm"},
        {"value_ohm,count\n1k,-2\n", 2, "count '-2' is not a count (a whole number, 0 or more)"},
        {"value_ohm,count\n1k,2.5\n", 2, "count '2.5' is not a count (a whole number, 0 or more)"},
        {"value_ohm,count\n1k,1000001\n", 2, "count '1000001' is out of range (0 to 1000000)"},
        {"value_ohm,count,measured_ohm\n1k,2,1000\n", 2,
         "both count and measured_ohm: a row is a count of pieces or one measured piece"},
        {"value_ohm,count,measured_ohm\n1k,,\n", 2, "no count or measured_ohm"},
        {"value_ohm,measured_ohm\n4k7,5k7\n", 2,
         "measured_ohm '5k7' is more than 20 % from the marked 4.7k"},
        {"value_ohm,measured_ohm\n4k7,-4700\n", 2,
         "measured_ohm '-4700' is not a resistance (470, 4k7, 4712.5)"},
        {"value_ohm,measured_ohm\n4k7,1e999\n", 2,
         "measured_ohm '1e999' is more than 20 % from the marked 4.7k"},
        {"value_ohm,count\n1k\n", 2, "1 field where the first line has 2"},
        {"value_ohm,count\n1k,2,3\n", 2, "3 fields where the first line has 2"},
        {"value_ohm,count,label\n1k,2,\"bag\n3\"\n", 2,
         "label 'bag'$'\\n''3' is not printable ASCII, which every report can show"},
        {"value_ohm,count,label\n1k,2,a label of thirty-three letters!!\n", 2,
         "label 'a label of thirty-three letters!!' is longer than 32 characters"},
        // The first fault by line: a row's before the CSV's, the CSV's where it comes first.
        {"value_ohm,count\n1k,x\n\"1k,2\n", 2,
         "count 'x' is not a count (a whole number, 0 or more)"},
        {"value_ohm,count\n1k,2\n\"1k,2\n2k,2\n", 3, "a quoted field is not closed"},
    };
    for (const Refused& c : cases) {
        const auto read = read_stock_list(c.text);
        const auto* refusal = std::get_if<StockRefusal>(&read);
        ASSERT_NE(refusal, nullptr) << c.text;
        EXPECT_EQ(refusal->line, c.line) << c.text;
        EXPECT_EQ(refusal->rule, c.rule) << c.text;
    }
}

}  // namespace
}  // namespace attenuator::cli
