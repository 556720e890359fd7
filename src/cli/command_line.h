// What the command line asks of the program: the dialogue (no arguments), a design from the
// arguments, the help or the version.
#pragma once

#include <string>
#include <vector>

#include "command_design/design_request.h"

namespace attenuator::cli {

enum class Request { dialogue, design, help, version, refused };

struct CommandLine {
    Request request = Request::dialogue;
    // With Request::design the design; with Request::dialogue the builder's options, whose
    // sections the dialogue adds behind every report where dialogue_sections.
    command_design::DesignRequest design;
    bool dialogue_sections = false;
    // With Request::refused: one line for every refused argument, each naming the option,
    // the text given and the rule, without "attenuator: " and without a line break.
    std::vector<std::string> refusals;
};

// Decides from the arguments alone, before anything is read or printed. Options as GNU
// getopt_long reads them (--opt value and --opt=value, a beginning that only one option has
// for that option); --help wins over everything.
CommandLine read_command_line(int argc, char* const* argv);

}  // namespace attenuator::cli
