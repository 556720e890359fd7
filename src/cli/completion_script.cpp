/*
 * Builds a bash completion script as text in one pass over the option table, so a new table row
 * reaches the script without a change here. The pass sorts the options that take a value into
 * those completed with file names, those with a fixed word list and those with neither. The pieces
 * are then appended in the order bash runs them: word set-up, case branches, option names.
 */
#include "cli/completion_script.h"

#include <string_view>
#include <vector>

#include "cli/option_table.h"

namespace attenuator::cli {
namespace {

// The items with the separator between them.
template <typename Item>
std::string joined(const std::vector<Item>& items, std::string_view separator) {
    // The separator goes in only once text holds something, so an empty list gives an empty
    // string.
    std::string text;
    for (const Item& item : items) {
        text.append(text.empty() ? "" : separator).append(item);
    }
    return text;
}

}  // namespace

std::string bash_completion_script() {
    std::vector<std::string> options;
    std::string word_cases;
    std::vector<std::string> own_values;
    for (const OptionEntry& entry : option_table()) {
        options.push_back(option_name(entry.id));
        if (!entry.takes_value()) {
            continue;
        }
        // Tested before words, so a file option completes paths even if its row also had a word
        // list. mapfile takes one candidate per line, which keeps a file name with spaces whole.
        if (entry.names_file) {
            word_cases.append("        ")
                .append(option_name(entry.id))
                .append(
                    ")\n            compopt -o filenames 2>/dev/null\n"
                    "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
                    "            return\n            ;;\n");
            continue;
        }
        if (entry.words == nullptr) {
            own_values.push_back(option_name(entry.id));
            continue;
        }
        // The words stand inside single quotes and compgen splits them at blanks, so no word may
        // hold either.
        word_cases.append("        ")
            .append(option_name(entry.id))
            .append(")\n            mapfile -t COMPREPLY < <(compgen -W '")
            .append(joined(entry.words(), " "))
            .append("' -- \"$cur\")\n            return\n            ;;\n");
    }
    std::string script =
        "# bash completion for attenuator(1): the options, and the words that the values of\n"
        "# some of them may be.\n"
        "_attenuator() {\n"
        "    local cur prev\n"
        "    cur=${COMP_WORDS[COMP_CWORD]}\n"
        "    prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
        "    local options='";
    script.append(joined(options, " "))
        .append(
            "'\n"
            "\n"
            "    # --opt=value: bash splits it at the equals sign into --opt, = and value.\n"
            "    if [[ $cur == = ]]; then\n"
            "        cur=\n"
            "    elif [[ $prev == = ]] && ((COMP_CWORD >= 2)); then\n"
            "        prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
            "    fi\n"
            "    case $prev in\n");
    script.append(word_cases);
    // Without this test an empty list would leave a bare ) with no pattern, which bash rejects as
    // a syntax error.
    if (!own_values.empty()) {
        script.append("        ")
            .append(joined(own_values, " | "))
            .append(
                ")\n"
                "            # A value of the user's own: nothing to offer.\n"
                "            COMPREPLY=()\n"
                "            return\n"
                "            ;;\n");
    }
    return script.append(
        "    esac\n"
        "    if [[ $cur == -* ]]; then\n"
        "        mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n"
        "    fi\n"
        "}\n"
        "complete -F _attenuator attenuator\n");
}

}  // namespace attenuator::cli
