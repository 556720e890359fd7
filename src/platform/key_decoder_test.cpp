/*
 * Runs tables of cases through KeyDecoder and key_echo. The decoder cases check both the code and
 * how many events it took, so a key that leaves bytes behind or swallows its neighbour fails as
 * well. The echo cases compare the exact bytes shown for a code at a column.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace attenuator::platform {
namespace {

struct Decoded {
    int key;
    std::size_t events_used;
};

// Feeds a fresh decoder up to the first key and ignores the events after it; -1 with the full
// count means that no key came of them.
Decoded decode(const std::vector<int>& events) {
    KeyDecoder decoder;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const int key = decoder.feed(events[i]);
        if (key >= 0) {
            return {key, i + 1};
        }
    }
    return {-1, events.size()};
}

// The trailing 'y' shows where a key stops: ESC [ A takes 3 of its 4 events, so 'y' is left for
// the next key.
TEST(KeyDecoder, MakesOneKeyOfEachKeystroke) {
    const struct {
        const char* name;
        std::vector<int> events;
        int key;
        std::size_t events_used;
    } cases[] = {
        {"y", {'y', 'n'}, 'y', 1},
        {"Y", {'Y'}, 'Y', 1},
        {"Ctrl-C is an ordinary key", {3}, 3, 1},
        {"Enter", {'\r'}, '\r', 1},
        {"cursor key, nothing left behind", {0x1b, '[', 'A', 'y'}, KEY_WITHOUT_CHARACTER, 3},
        {"function key", {0x1b, '[', '2', '4', '~', 'y'}, KEY_WITHOUT_CHARACTER, 5},
        {"application key", {0x1b, 'O', 'Q', 'y'}, KEY_WITHOUT_CHARACTER, 3},
        {"lone ESC", {0x1b, INPUT_IDLE}, 0x1b, 2},
        {"UTF-8 character", {0xc3, 0xa9, 'y'}, KEY_WITHOUT_CHARACTER, 2},
        {"three-byte UTF-8 character", {0xe2, 0x82, 0xac, 'y'}, KEY_WITHOUT_CHARACTER, 3},
        {"stray high byte", {0xff, 'y'}, KEY_WITHOUT_CHARACTER, 1},
        {"end of input", {INPUT_END}, '\r', 1},
    };
    for (const auto& c : cases) {
        const Decoded decoded = decode(c.events);
        EXPECT_EQ(decoded.key, c.key) << c.name;
        EXPECT_EQ(decoded.events_used, c.events_used) << c.name;
    }
}

TEST(KeyEcho, ShowsEveryCodeHarmlessly) {
    const struct {
        int code;
        std::size_t column;
        const char* shown;
    } cases[] = {
        {'y', 24, "y"},     {'\r', 24, "\r"}, {'\b', 24, "\b"}, {'\b', 0, ""},
        {'\n', 24, "\r\n"}, {7, 24, "\a"},    {0, 24, ""},      {3, 24, "^C"},
        {0x1b, 24, "^["},   {'\t', 24, "^I"}, {0x7f, 24, "^?"}, {0xe9, 24, "?"},
    };
    for (const auto& c : cases) {
        // No room for a terminator, so the string is built from the returned count.
        char out[KEY_ECHO_MAX];
        EXPECT_EQ(std::string(out, key_echo(c.code, c.column, out)), c.shown)
            << "code " << c.code << " at column " << c.column;
    }
}

}  // namespace
}  // namespace attenuator::platform
