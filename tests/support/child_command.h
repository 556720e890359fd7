// The program, arguments and environment a test helper starts a child with, made ready
// before fork so that the child has only exec-safe calls left to make.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace attenuator::testing {

// Variables set (or replaced) in a child's environment, on top of this process's.
using EnvironmentSettings = std::vector<std::pair<std::string, std::string>>;

class ChildCommand {
  public:
    // argv[0] is the program, searched on the PATH of the child's environment when it has
    // no slash. Throws std::invalid_argument when argv is empty.
    ChildCommand(std::vector<std::string> argv, const EnvironmentSettings& settings);
    // The argument and environment vectors point into the strings held here.
    ChildCommand(const ChildCommand&) = delete;
    ChildCommand& operator=(const ChildCommand&) = delete;

    // In the child after fork: replaces the process image with the program, in the
    // environment made here. Exits with status 127 when the program cannot be executed.
    [[noreturn]] void exec();

  private:
    std::vector<std::string> arguments_;
    std::vector<std::string> environment_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};

}  // namespace attenuator::testing
