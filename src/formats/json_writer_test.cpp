/*
 * Compares json_text's output with literal JSON, including blanks and line breaks, so a change of
 * layout fails here as much as a wrong value. Single values go through json_of, which wraps one in
 * a document and cuts it out again. The later tests take whole documents: the kinds of section
 * side by side, items nested in rows, and the nested tables that must be refused.
 */
#include "formats/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace attenuator::formats {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// A document of one field: the JSON of the value is what stands between the key and the
// closing brace.
std::string json_of(const Cell& value) {
    const std::string json = json_text({{"s", std::vector<Field>{{"v", value}}}});
    const std::string head = "{\n  \"s\": {\"v\": ";
    const std::string tail = "}\n}\n";
    EXPECT_EQ(json.substr(0, head.size()), head) << json;
    EXPECT_EQ(json.substr(json.size() - tail.size()), tail) << json;
    // The head has 15 characters and the tail 4, so for an empty cell the document's 23 leave the
    // 4 of null.
    return json.substr(head.size(), json.size() - head.size() - tail.size());
}

TEST(JsonText, EscapesWhatJsonRequiresInTexts) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"line\nbreak", "\"line\\u000abreak\""},
        {"\r\t\b\f", "\"\\u000d\\u0009\\u0008\\u000c\""},
        {std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
        {"\x7f", "\"\x7f\""},  // DEL is no control character to JSON
        {"/", "\"/\""},
        {"4.7k\xce\xa9", "\"4.7k\xce\xa9\""},  // UTF-8 as it is
    };
    for (const auto& [text, json] : cases) {
        EXPECT_EQ(json_of(Cell{text}), json) << text;
    }
}

TEST(JsonText, WritesNumbersShortestAndWhatJsonCannotHoldAsNull) {
    // A NaN is null with either sign, while a negative zero keeps its minus. A double may come out
    // with an exponent, as 1e+05 does, which JSON allows.
    const struct {
        Cell value;
        const char* json;
    } cases[] = {
        {Cell{}, "null"},
        {Cell{INF}, "null"},
        {Cell{-INF}, "null"},
        {Cell{std::nan("")}, "null"},
        {Cell{-std::nan("")}, "null"},
        {Cell{0.0}, "0"},
        {Cell{-0.0}, "-0"},
        {Cell{1e5}, "1e+05"},
        {Cell{2920.5421561586213}, "2920.5421561586213"},
        {Cell{5e-324}, "5e-324"},
        {Cell{std::numeric_limits<double>::max()}, "1.7976931348623157e+308"},
        {Cell{std::int64_t{64}}, "64"},
        {Cell{std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
        {Cell{Flag{true}}, "true"},
        {Cell{Flag{false}}, "false"},
    };
    for (const auto& [value, json] : cases) {
        EXPECT_EQ(json_of(value), json);
    }
}

TEST(JsonText, WritesSectionsInOrderOneInnerObjectPerLine) {
    const Table table{
        {"position", "r2_ohm"},
        {{Cell{std::int64_t{1}}, Cell{}}, {Cell{std::int64_t{2}}, Cell{7618.829679172469}}},
    };
    // Things with nothing in them differ by kind: an array without items and a table without rows
    // are [], an object without fields is {}, and an empty section or cell is null. The double 3.0
    // is written as 3, so the text does not tell it from a whole number.
    const std::string json = json_text({
        {"parameters", std::vector<Field>{{"steps", std::int64_t{2}},
                                          {"db_per_step", 3.0},
                                          {"law_db", std::vector<Cell>{0.0, 2.5, Cell{}}},
                                          {"none", std::vector<Cell>{}}}},
        {"positions", table},
        {"summary", std::monostate{}},
        {"empty", Table{{"x"}, {}}},
        {"no fields", std::vector<Field>{}},
        {"value", Cell{11111.111111111111}},
        {"no value", Cell{}},
    });
    EXPECT_EQ(json,
              "{\n"
              "  \"parameters\": {\"steps\": 2, \"db_per_step\": 3, \"law_db\": [0, 2.5, null], "
              "\"none\": []},\n"
              "  \"positions\": [\n"
              "    {\"position\": 1, \"r2_ohm\": null},\n"
              "    {\"position\": 2, \"r2_ohm\": 7618.829679172469}\n"
              "  ],\n"
              "  \"summary\": null,\n"
              "  \"empty\": [],\n"
              "  \"no fields\": {},\n"
              "  \"value\": 11111.111111111111,\n"
              "  \"no value\": null\n"
              "}\n");
}

TEST(JsonText, WritesEachRowsItemsAtTheirPlace) {
    // Goes with the first row below; its empty ohms cell must show up as null inside the inner
    // object.
    const Table pieces{{"role", "ohms"}, {{Cell{"r1"}, Cell{4701.5}}, {Cell{"r2"}, Cell{}}}};
    // Has column names but no rows, so the second row gets [] and the names appear nowhere.
    const Table none{{"role", "ohms"}, {}};
    const Table rows{{"channel", "position", "loss_db"},
                     {{Cell{std::int64_t{1}}, Cell{std::int64_t{2}}, Cell{2.5}},
                      {Cell{std::int64_t{2}}, Cell{std::int64_t{2}}, Cell{}}}};
    // The places tried are before the first key, between two keys, and 3, the column count, which
    // is the last one allowed.
    const struct {
        std::size_t at;
        std::string first;
        std::string second;
    } cases[] = {
        {0,
         "{\"parts\": [{\"role\": \"r1\", \"ohms\": 4701.5}, {\"role\": \"r2\", \"ohms\": "
         "null}], \"channel\": 1, \"position\": 2, \"loss_db\": 2.5}",
         "{\"parts\": [], \"channel\": 2, \"position\": 2, \"loss_db\": null}"},
        {2,
         "{\"channel\": 1, \"position\": 2, \"parts\": [{\"role\": \"r1\", \"ohms\": 4701.5}, "
         "{\"role\": \"r2\", \"ohms\": null}], \"loss_db\": 2.5}",
         "{\"channel\": 2, \"position\": 2, \"parts\": [], \"loss_db\": null}"},
        {3,
         "{\"channel\": 1, \"position\": 2, \"loss_db\": 2.5, \"parts\": [{\"role\": \"r1\", "
         "\"ohms\": 4701.5}, {\"role\": \"r2\", \"ohms\": null}]}",
         "{\"channel\": 2, \"position\": 2, \"loss_db\": null, \"parts\": []}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        // Item tables pair with rows by index: pieces with channel 1, none with channel 2.
        const std::string json =
            json_text({{"assignment", NestedTable{rows, c.at, "parts", {pieces, none}}}});
        EXPECT_EQ(json,
                  "{\n  \"assignment\": [\n    " + c.first + ",\n    " + c.second + "\n  ]\n}\n");
    }
    // Items that do not go with the rows are refused, not written wrong.
    EXPECT_THROW(json_text({{"a", NestedTable{rows, 0, "parts", {pieces}}}}), std::logic_error);
    // The number of item tables is right here, so the refusal can come from the position alone: 4
    // is past the three columns.
    EXPECT_THROW(json_text({{"a", NestedTable{rows, 4, "parts", {pieces, none}}}}),
                 std::logic_error);
    // Count and position are both right this time, but the item row has one cell for two columns.
    // The check in append_items catches it, after the outer table has passed its own.
    const Table short_items{{"role", "ohms"}, {{Cell{"r1"}}}};
    EXPECT_THROW(json_text({{"a", NestedTable{rows, 0, "parts", {short_items, none}}}}),
                 std::logic_error);
}

TEST(JsonText, EscapesKeysLikeTexts) {
    // Covers a section's name and a field's name, which are written in different functions. The
    // key c\d has three characters and takes four between its quotes in JSON.
    const std::string json = json_text({{"a\"b", std::vector<Field>{{"c\\d", Cell{}}}}});
    EXPECT_EQ(json, "{\n  \"a\\\"b\": {\"c\\\\d\": null}\n}\n");
}

}  // namespace
}  // namespace attenuator::formats
