// Runs a program with its standard input, output and error on pipes (no terminal) and
// collects what it wrote, the way a script or a file redirection would drive it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace attenuator::testing {

// Exit statuses the program promises.
inline constexpr int EXIT_SUCCESS_STATUS = 0;
inline constexpr int EXIT_INPUT_ENDED = 1;
inline constexpr int EXIT_FP_FAULT = 3;
inline constexpr int EXIT_OUTPUT_FAILED = 4;
inline constexpr int EXIT_INPUT_FAILED = 5;

struct ProgramRun {
    std::vector<std::string> argv;
    // Written to the program's standard input, which is then closed.
    std::string input;
    // Set (or replaced) in the program's environment, on top of this process's environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // Replaces PATH, also for finding argv[0] when it has no slash.
    std::optional<std::string> path;
    std::chrono::milliseconds timeout{5000};
    // When set, the signal is sent to the program (not its group) once ready() holds,
    // looked at every few milliseconds while the program runs.
    struct Interruption {
        int signal = 0;
        std::function<bool()> ready;
    };
    std::optional<Interruption> interruption;
    // O_NONBLOCK set on the input pipe, as an earlier program may leave it on a shared pipe.
    bool nonblocking_input = false;
    // The input is written only once the program waits for it (see waits_for_input), so
    // that it finds the pipe empty first.
    bool input_once_waiting = false;
    // When set, standard output's reader closes its end of the pipe once it has read this
    // many bytes, as `head -c` does; 0 closes it before the program starts, so that the
    // program's first write meets a closed pipe. Otherwise the pipe holds no more than
    // least_pipe_size() bytes, so that a program that writes more than that beyond the bytes
    // read meets the closed pipe whatever the timing.
    std::optional<std::size_t> output_read_limit;
    // The program's working directory; this process's when unset.
    std::optional<std::filesystem::path> directory;
};

struct ProgramResult {
    std::string out;
    std::string err;
    int wait_status = 0;
    // The program (or a descendant holding its output) was still running at the timeout
    // and was killed.
    bool timed_out = false;
    // A process of the program's own group (something it started) was still there, looked
    // at once the program had ended and been reaped.
    bool group_outlived = false;

    // The exit status if the program exited normally.
    std::optional<int> exit_code() const;
    // The signal that ended the program, if one did.
    std::optional<int> signal() const;
};

// What a pipe holds at the least (one page on Linux): standard output's pipe when its
// reader stops after the first bytes (see ProgramRun::output_read_limit).
std::size_t least_pipe_size();

// Runs the program to its end. A program that cannot be executed exits with status 127.
// Throws std::runtime_error when the pipes or the process cannot be made.
ProgramResult run_program(const ProgramRun& run);
// The same for the common case: argv and standard input, everything else as by default.
ProgramResult run_program(std::vector<std::string> argv, std::string input = {});

// The bytes of a file a program wrote, empty while it does not exist.
std::string read_file(const std::filesystem::path& path);

}  // namespace attenuator::testing
