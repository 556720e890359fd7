// What the command line asks of the program. Without arguments it runs the dialogue.
#pragma once

#include <string_view>

namespace attenuator {

enum class Request { run, help, version, bad_argument };

struct CommandLine {
    Request request = Request::run;
    std::string_view bad_argument;  // the first argument not understood
};

// Decides from the arguments alone, before anything is read or printed.
CommandLine read_command_line(int argc, const char* const* argv) noexcept;

// The usage text for --help.
std::string_view usage_text() noexcept;

}  // namespace attenuator
