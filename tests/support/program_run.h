// Runs a program with its standard input, output and error on pipes (no terminal) and
// collects what it wrote, the way a script or a file redirection would drive it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace attenuator::testing {

struct ProgramRun {
    std::vector<std::string> argv;
    // Written to the program's standard input, which is then closed.
    std::string input;
    // Set (or replaced) in the program's environment, on top of this process's environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // Replaces PATH, also for finding argv[0] when it has no slash.
    std::optional<std::string> path;
    std::chrono::milliseconds timeout{5000};
};

struct ProgramResult {
    std::string out;
    std::string err;
    int wait_status = 0;
    // The program (or a descendant holding its output) was still running at the timeout
    // and was killed.
    bool timed_out = false;

    // The exit status if the program exited normally.
    std::optional<int> exit_code() const;
    // The signal that ended the program, if one did.
    std::optional<int> signal() const;
};

// Runs the program to its end. A program that cannot be executed exits with status 127.
// Throws std::runtime_error when the pipes or the process cannot be made.
ProgramResult run_program(const ProgramRun& run);
// The same for the common case: argv and standard input, everything else as by default.
ProgramResult run_program(std::vector<std::string> argv, std::string input = {});

}  // namespace attenuator::testing
