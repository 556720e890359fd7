#include "report/wrapped_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace attenuator {
namespace {

TEST(WrappedText, KeepsWhatFitsAndRewrapsWhatDoesNot) {
    struct Case {
        const char* paragraph;
        std::size_t width;
        const char* wrapped;
    };
    const Case cases[] = {
        // Lines that fit keep their breaks, however short.
        {"one two\nthree", 20, "one two\nthree"},
        {"exactly ten", 11, "exactly ten"},
        // One line too wide: the whole paragraph is filled again, breaks as blanks.
        {"one two three four", 9, "one two\nthree\nfour"},
        {"alpha beta\ngamma delta epsilon", 12, "alpha beta\ngamma delta\nepsilon"},
        {"a 0.14444444444444443 b", 8, "a\n0.14444444444444443\nb"},
        {"ab cd", 4, "ab\ncd"},
        {"ab cd", 5, "ab cd"},
        {"", 5, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrapped_text(c.paragraph, c.width), c.wrapped) << c.paragraph;
    }
}

// A list broken after its separators' marks, each line within the width with its mark.
TEST(ListLines, BreaksAfterASeparatorsMark) {
    using Lines = std::vector<std::string>;
    const auto pieces = [](std::string_view separator, std::vector<std::string> texts) {
        std::vector<ListPiece> list;
        for (std::string& text : texts) {
            list.push_back({list.empty() ? "" : separator, std::move(text)});
        }
        return list;
    };
    EXPECT_EQ(list_lines({}, 10), Lines{""});
    EXPECT_EQ(list_lines(pieces(", ", {"R1 2-5", "7"}), 20), Lines{"R1 2-5, 7"});
    // "R1 2-5, 7," is 10 wide: 9 leaves no room for the comma that ends the line.
    EXPECT_EQ(list_lines(pieces(", ", {"R1 2-5", "7", "9"}), 10), (Lines{"R1 2-5, 7,", "9"}));
    EXPECT_EQ(list_lines(pieces(", ", {"R1 2-5", "7", "9"}), 9), (Lines{"R1 2-5,", "7, 9"}));
    EXPECT_EQ(list_lines({{"", "R1 1"}, {"; ", "R2 7"}}, 6), (Lines{"R1 1;", "R2 7"}));
    // A law's entries, and one wider than the width alone on its line.
    EXPECT_EQ(list_lines(pieces(",", {"0:2:34", "38", "1259.9999999999998", "mute"}), 12),
              (Lines{"0:2:34,38,", "1259.9999999999998,", "mute"}));
}

}  // namespace
}  // namespace attenuator
