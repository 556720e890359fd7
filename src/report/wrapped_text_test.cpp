#include "report/wrapped_text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace attenuator
