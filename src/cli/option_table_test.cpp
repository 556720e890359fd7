#include "cli/option_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/usage_text.h"

namespace attenuator::cli {
namespace {

// The rows of the usage that show an option, from "  --name" to the next row or heading.
std::string usage_of(const OptionEntry& entry) {
    const std::string_view usage = usage_text();
    const std::string head = "  " + option_name(entry.id) + " ";
    std::size_t start = usage.find(head);
    if (start == std::string_view::npos) {
        start = usage.find(", " + option_name(entry.id) + " ");
    }
    if (start == std::string_view::npos) {
        return {};
    }
    std::size_t end = start;
    do {
        end = usage.find('\n', end) + 1;
    } while (end < usage.size() && usage.substr(end).starts_with("       "));
    return std::string(usage.substr(start, end - start));
}

// The usage shows every option, and with it every word its value may be, in the form the
// parser takes.
TEST(OptionTable, EveryOptionIsShownWithTheWordsItTakes) {
    for (const OptionEntry& entry : option_table()) {
        const std::string shown = usage_of(entry);
        ASSERT_FALSE(shown.empty()) << entry.name << " is not in the usage";
        if (entry.words == nullptr) {
            continue;
        }
        for (const std::string_view word : entry.words()) {
            EXPECT_NE(shown.find(word), std::string::npos)
                << entry.name << " takes " << word << ", which its help leaves out";
            std::string value(word);
            std::string argument = option_name(entry.id) + "=" + value;
            std::vector<std::string> arguments = {"attenuator", "--source", "10k", "--load",
                                                  "100k",       "--db",     "3",   "--steps",
                                                  "5",          argument};
            if (entry.group == OptionGroup::standard && entry.id != OptionId::series) {
                arguments.push_back("--series=E24");
            }
            if (entry.id == OptionId::build && word == "relay") {
                // The relay build has stages in place of steps and takes no series.
                arguments = {"attenuator", "--source", "10k",      "--load", "100k",
                             "--db",       "3",        "--stages", "3",      argument};
            }
            std::vector<char*> argv;
            for (std::string& text : arguments) {
                argv.push_back(text.data());
            }
            argv.push_back(nullptr);
            const CommandLine line =
                read_command_line(static_cast<int>(argv.size() - 1), argv.data());
            EXPECT_EQ(line.request, Request::design) << argument << " is not taken";
        }
    }
}

// Names and letters tell every option apart, and a name is what getopt_long and the
// completion can take as a word.
TEST(OptionTable, NamesAreUniqueAndLettersStandForOneOption) {
    for (const OptionEntry& a : option_table()) {
        for (const OptionEntry& b : option_table()) {
            if (a.id != b.id) {
                EXPECT_NE(a.name, b.name);
                EXPECT_TRUE(a.letter == 0 || a.letter != b.letter) << a.name << " " << b.name;
            }
        }
        EXPECT_FALSE(a.name.empty());
        EXPECT_EQ(a.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string::npos);
    }
}

// Every option the usage names in its prose is one of the table, or (the example of an
// abbreviation) the beginning of only one (--stock is one, and the beginning of --stock-only), so
// that renaming one leaves no stale name behind.
TEST(OptionTable, TheUsageNamesOnlyOptionsOfTheTable) {
    const std::string_view usage = usage_text();
    for (std::size_t at = usage.find("--"); at != std::string_view::npos;
         at = usage.find("--", at + 2)) {
        const std::size_t end = usage.find_first_not_of("abcdefghijklmnopqrstuvwxyz", at + 2);
        const std::string_view name = usage.substr(at + 2, end - at - 2);
        const auto named = [name](const OptionEntry& entry) { return entry.name == name; };
        const auto beginning = [name](const OptionEntry& entry) {
            return entry.name.starts_with(name);
        };
        EXPECT_TRUE(std::ranges::any_of(option_table(), named) ||
                    std::ranges::count_if(option_table(), beginning) == 1)
            << "the usage names --" << name;
    }
}

}  // namespace
}  // namespace attenuator::cli
