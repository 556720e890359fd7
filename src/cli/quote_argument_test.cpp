#include "cli/quote_argument.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "test_seed.h"

namespace attenuator::cli {
namespace {

TEST(QuoteArgument, QuotesAsAShellReadsIt) {
    const struct {
        std::string text;
        const char* quoted;
    } cases[] = {
        {"", "''"},
        {"plain", "'plain'"},
        {"10 k", "'10 k'"},
        {"it's", "'it'\\''s'"},
        {"'", "\\'"},
        {"a'", "'a'\\'"},
        {"'a", "\\''a'"},
        {"\\", "'\\'"},
        {"$HOME", "'$HOME'"},
        {"a\n", "'a'$'\\n'"},
        {"\n", "$'\\n'"},
        {"a\tb", "'a'$'\\t''b'"},
        {"\x1b[2J", "$'\\e''[2J'"},
        {"\x01", "$'\\001'"},
        {"\x7f", "$'\\177'"},
        // Between two controls an empty pair of plain quotes stays: still the same bytes.
        {"\r\a\b", "$'\\r'''$'\\a'''$'\\b'"},
        {"4.7k\xce\xa9", "'4.7k\xce\xa9'"},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(quote_argument(text), quoted) << text;
    }
}

// The texts as bash reads their quoted forms back, each printed with a NUL behind it.
std::vector<std::string> read_back_by_bash(const std::vector<std::string>& texts) {
    char script[] = "/tmp/quote_argument_test.XXXXXX";
    const int fd = ::mkstemp(script);
    if (fd < 0) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    std::string program = "printf '%s\\0'";
    for (const std::string& text : texts) {
        program += ' ' + quote_argument(text);
    }
    program += '\n';
    const bool written =
        ::write(fd, program.data(), program.size()) == static_cast<ssize_t>(program.size());
    ::close(fd);
    std::vector<std::string> read;
    if (written) {
        FILE* output = ::popen((std::string("bash ") + script).c_str(), "r");
        if (output != nullptr) {
            std::string current;
            for (int c = std::fgetc(output); c != EOF; c = std::fgetc(output)) {
                if (c == '\0') {
                    read.push_back(current);
                    current.clear();
                } else {
                    current += static_cast<char>(c);
                }
            }
            ::pclose(output);
        }
    }
    ::unlink(script);
    return read;
}

TEST(QuoteArgument, ReadsBackAsTheSameBytesAndHoldsNoControlCharacter) {
    const std::uint64_t seed = testing::test_seed("QuoteArgument random texts", 20260619);
    std::mt19937_64 rng(seed);
    std::vector<std::string> texts = {"", "'", "''", "\n\n", "a'\n'b", "\\'", "x\x1f'\x7f"};
    for (int i = 0; i < 300; ++i) {
        std::string text;
        const auto length = rng() % 12;
        for (std::uint64_t k = 0; k < length; ++k) {
            // Any byte but NUL, which no argument holds; controls and quotes often.
            const auto pick = rng() % 4;
            text += pick == 0   ? static_cast<char>(1 + rng() % 31)
                    : pick == 1 ? "'\\$\x7f"[rng() % 4]
                                : static_cast<char>(1 + rng() % 255);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        for (const char c : quote_argument(text)) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_FALSE(byte < 0x20 || byte == 0x7f) << "in " << quote_argument(text);
        }
    }
    const std::vector<std::string> read = read_back_by_bash(texts);
    ASSERT_EQ(read.size(), texts.size()) << "seed " << seed;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(read[i], texts[i]) << quote_argument(texts[i]) << " (seed " << seed << ")";
    }
}

}  // namespace
}  // namespace attenuator::cli
