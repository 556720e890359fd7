#include "cli/quote_argument.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "test_seed.h"

extern char** environ;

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
        // A run of escaped bytes stays in one $'...'.
        {"\r\a\b", "$'\\r\\a\\b'"},
        // Octal takes three digits always, so a digit behind stays a digit.
        {"\x01"
         "7",
         "$'\\001''7'"},
        // Every byte from 0x80 on, whether UTF-8 or not: a C1 control alone (CSI) and in
        // UTF-8, invalid UTF-8, a bidirectional override (U+202E), and a plain letter.
        {"\x9b"
         "31m",
         "$'\\233''31m'"},
        {"\xc2\x9b"
         "31m",
         "$'\\302\\233''31m'"},
        {"\xff\xfe"
         "10k",
         "$'\\377\\376''10k'"},
        {"10k\xe2\x80\xae", "'10k'$'\\342\\200\\256'"},
        {"4.7k\xce\xa9", "'4.7k'$'\\316\\251'"},
        {"'\x80'", "\\'$'\\200'\\'"},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(quote_argument(text), quoted) << text;
    }
}

// The texts as `bash -c` reads their quoted forms back, with LC_ALL set to locale: printf
// writes each with a NUL behind it.
std::vector<std::string> read_back_by_bash(const std::vector<std::string>& texts,
                                           const std::string& locale) {
    std::string program = "printf '%s\\0'";
    for (const std::string& text : texts) {
        program += ' ' + quote_argument(text);
    }
    std::vector<std::string> environment = {"LC_ALL=" + locale};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string setting = *variable;
        if (!setting.starts_with("LC_") && !setting.starts_with("LANG")) {
            environment.push_back(setting);
        }
    }
    std::vector<char*> envp;
    for (std::string& setting : environment) {
        envp.push_back(setting.data());
    }
    envp.push_back(nullptr);
    std::string bash = "bash", dash_c = "-c";
    char* argv[] = {bash.data(), dash_c.data(), program.data(), nullptr};

    int output[2];
    if (::pipe(output) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, output[1]);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "bash", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t got = 0; spawned == 0 && (got = ::read(output[0], buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(output[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "bash did not run the printf (LC_ALL=" << locale << ")";
        return {};
    }
    std::vector<std::string> read;
    std::string current;
    for (const char c : bytes) {
        if (c == '\0') {
            read.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return read;
}

// Whatever bytes an argument holds (any but NUL, which no argument holds), its quoted form
// is printable ASCII, so that nothing of it moves the cursor, changes the colours or
// reorders the line, and a shell reads it back as the same bytes in any locale.
TEST(QuoteArgument, ReadsBackAsTheSameBytesAndIsPrintableAscii) {
    const std::uint64_t seed = testing::test_seed("QuoteArgument random texts", 20260619);
    std::mt19937_64 rng(seed);
    std::vector<std::string> texts = {
        "",
        "'",
        "''",
        "\n\n",
        "a'\n'b",
        "\\'",
        "x\x1f'\x7f",
        "\x9b",
        "\x9b"
        "31m",
        "\xc2\x9b"
        "31m",
        "\xc2\x9b",
        "\xff\xfe"
        "10k",
        "\xe2\x80\xae"
        "k01",
        "10k\xe2\x80\xae",
        "\xe2\x80\x8f\xe2\x81\xa6\xe2\x81\xa9",
        "\xef\xbb\xbf"
        "10k",
        "\xc0\x80",
        "\xed\xa0\x80",
        "\xf4\x90\x80\x80",
        "\x1b]0;title\x07",
        "\x1b[31m10k\x1b[0m",
        "$'\\e'",
        "\\001",
        "\x01"
        "0",
        "!$`\"*?[]{}~#&;|<>()",
    };
    for (int i = 0; i < 300; ++i) {
        std::string text;
        const auto length = rng() % 12;
        for (std::uint64_t k = 0; k < length; ++k) {
            // Any byte but NUL; controls, bytes from 0x80 on, quotes and escapes often.
            const auto pick = rng() % 5;
            text += pick == 0   ? static_cast<char>(1 + rng() % 31)
                    : pick == 1 ? "'\\$\x7f"[rng() % 4]
                    : pick == 2 ? static_cast<char>(0x80 + rng() % 128)
                                : static_cast<char>(1 + rng() % 255);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        const std::string quoted = quote_argument(text);
        for (const char c : quoted) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << "in " << quoted << " (seed " << seed << ")";
        }
    }
    for (const char* locale : {"C", "C.UTF-8"}) {
        const std::vector<std::string> read = read_back_by_bash(texts, locale);
        ASSERT_EQ(read.size(), texts.size()) << "LC_ALL=" << locale << ", seed " << seed;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(read[i], texts[i])
                << quote_argument(texts[i]) << " (LC_ALL=" << locale << ", seed " << seed << ")";
        }
    }
}

}  // namespace
}  // namespace attenuator::cli
