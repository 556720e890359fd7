// The bash completion of the command line, made from the option table: the options, and
// after an option the words its value may be.
#pragma once

#include <string>

namespace attenuator::cli {

// A script for bash-completion's completions folder (or to source), which defines the
// function _attenuator and registers it for the command attenuator.
std::string bash_completion_script();

}  // namespace attenuator::cli
