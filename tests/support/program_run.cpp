/*
 * Runs one child process from fork to reaping and gathers its output in a single poll loop. The
 * loop watches four descriptors together: the input pipe, both output pipes and a pidfd that turns
 * readable when the child ends. Feeding input and draining output in the same loop keeps either
 * side from blocking the other on a full pipe. It goes on until the child is reaped and both
 * output pipes are closed, or until the deadline passes. A closed descriptor is set to -1, which
 * poll skips, so the Pipes members also serve as the loop's state.
 */
#include "program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "child_command.h"
#include "process_state.h"

namespace attenuator::testing {

namespace {

using Clock = std::chrono::steady_clock;

std::runtime_error system_error(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// The pipes of one run, closed on every way out.
struct Pipes {
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int error[2] = {-1, -1};
    int pidfd = -1;

    Pipes() {
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 ||
            ::pipe2(error, O_CLOEXEC) != 0) {
            // The message is built before close_all, since close may change errno. The destructor
            // does not run for a constructor that throws, so the pipes already made are closed
            // here; those not made are still -1 and are skipped.
            const auto failure = system_error("pipe");
            close_all();
            throw failure;
        }
    }
    ~Pipes() { close_all(); }
    Pipes(const Pipes&) = delete;
    Pipes& operator=(const Pipes&) = delete;

    // Resetting fd to -1 makes a second close harmless, even after the kernel has given the same
    // number to another file.
    static void close_one(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    void close_all() {
        for (int* fd :
             {&input[0], &input[1], &output[0], &output[1], &error[0], &error[1], &pidfd}) {
            close_one(*fd);
        }
    }
};

// Reads what has come into text; closes fd at its end, or once text holds limit bytes.
bool read_into(int& fd, std::string& text, std::optional<std::size_t> limit) {
    char buffer[65536];
    // The subtraction cannot wrap: fd is closed as soon as text reaches the limit, and a limit of
    // 0 closes it before the fork. With limit 10 and 4 bytes held, at most 6 more are read.
    const std::size_t wanted =
        limit ? std::min(*limit - text.size(), sizeof buffer) : sizeof buffer;
    const ssize_t got = ::read(fd, buffer, wanted);
    if (got > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
        if (limit && text.size() >= *limit) {
            Pipes::close_one(fd);
            return false;
        }
        return true;
    }
    // Nothing was lost, so fd stays open and the next poll reports it again. End of file and real
    // errors fall through to the close.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return true;
    }
    Pipes::close_one(fd);
    return false;
}

}  // namespace

// A timed-out run has neither exit code nor signal, because its wait status may only show the
// SIGKILL sent by run_program. Otherwise a wait status of 768 (3 * 256) gives 3.
std::optional<int> ProgramResult::exit_code() const {
    if (timed_out || !WIFEXITED(wait_status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(wait_status);
}

std::optional<int> ProgramResult::signal() const {
    if (timed_out || !WIFSIGNALED(wait_status)) {
        return std::nullopt;
    }
    return WTERMSIG(wait_status);
}

std::size_t least_pipe_size() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

ProgramResult run_program(const ProgramRun& run) {
    if (run.argv.empty()) {
        throw std::invalid_argument("run_program needs a program to run");
    }
    // Everything the child needs is made before fork: after it only exec-safe calls.
    EnvironmentSettings settings = run.environment;
    if (run.path) {
        settings.emplace_back("PATH", *run.path);
    }
    ChildCommand command(run.argv, settings);
    Pipes pipes;
    // An unset limit does not compare equal to 0, so it skips both branches. The read end has to
    // be closed before the fork for the program's first write to find no reader.
    if (run.output_read_limit == std::size_t{0}) {
        Pipes::close_one(pipes.output[0]);
    } else if (run.output_read_limit &&
               ::fcntl(pipes.output[1], F_SETPIPE_SZ, static_cast<int>(least_pipe_size())) < 0) {
        throw system_error("F_SETPIPE_SZ");
    }
    if (run.nonblocking_input) {
        // On the open pipe, which the program's standard input shares.
        ::fcntl(pipes.input[0], F_SETFL, ::fcntl(pipes.input[0], F_GETFL) | O_NONBLOCK);
    }

    const pid_t pid = ::fork();
    if (pid < 0) {
        throw system_error("fork");
    }
    if (pid == 0) {
        // Its own process group, so a timeout ends whatever the program started too.
        ::setpgid(0, 0);
        if (run.directory && ::chdir(run.directory->c_str()) != 0) {
            ::_exit(127);
        }
        ::dup2(pipes.input[0], STDIN_FILENO);
        ::dup2(pipes.output[1], STDOUT_FILENO);
        ::dup2(pipes.error[1], STDERR_FILENO);
        // A blocked signal mask and ignored signals survive exec, so both are reset; otherwise the
        // program would inherit them from the test process.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal_number : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
            ::signal(signal_number, SIG_DFL);
        }
        // The exec closes the original pipe ends, made with O_CLOEXEC, and keeps the dup2 copies.
        // If the program kept the write end of its own input, it would never see that input end.
        command.exec();
    }
    // While this process held a write end of the output pipes, reading them would never reach end
    // of file; while it held the input's read end, writing would not fail once the program stopped
    // reading.
    Pipes::close_one(pipes.input[0]);
    Pipes::close_one(pipes.output[1]);
    Pipes::close_one(pipes.error[1]);
    pipes.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pipes.pidfd < 0) {
        const auto failure = system_error("pidfd_open");
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw failure;
    }
    ::fcntl(pipes.input[1], F_SETFL, O_NONBLOCK);

    // A program that stops reading early must not kill this process with SIGPIPE.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);

    ProgramResult result;
    std::size_t written = 0;
    bool reaped = false;
    if (run.input.empty()) {
        Pipes::close_one(pipes.input[1]);
    }
    // One deadline covers both the wait for the program to ask for input and the loop below.
    const auto deadline = Clock::now() + run.timeout;
    if (run.input_once_waiting) {
        // Looked at every millisecond until the program waits or has ended.
        while (!waits_for_input(pid) && Clock::now() < deadline) {
            // The 1 ms poll is both the pause between two looks and the way out when the program
            // ends without ever waiting for input.
            pollfd ended{pipes.pidfd, POLLIN, 0};
            if (::poll(&ended, 1, 1) > 0) {
                break;
            }
        }
    }
    // Starting as true when no interruption is asked for keeps the loop from touching the empty
    // optional.
    bool interrupted = !run.interruption;
    // Reaping alone is not enough: output may still sit in the pipes, and a descendant holding
    // them open keeps the loop going until the deadline.
    while (!reaped || pipes.output[0] >= 0 || pipes.error[0] >= 0) {
        // Rounded up, so 0.3 ms left becomes 1 and not 0, which would count as a timeout too
        // early.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            break;
        }
        // Once the child is reaped its pid may belong to another process, so no signal is sent
        // after that.
        if (!interrupted && !reaped) {
            if (run.interruption->ready()) {
                ::kill(pid, run.interruption->signal);
                interrupted = true;
            } else {
                left = std::min(left, std::chrono::milliseconds(5));
            }
        }
        pollfd watch[4] = {{pipes.input[1], POLLOUT, 0},
                           {pipes.output[0], POLLIN, 0},
                           {pipes.error[0], POLLIN, 0},
                           {reaped ? -1 : pipes.pidfd, POLLIN, 0}};
        if (::poll(watch, 4, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        // Any event counts, not just POLLOUT: when the reader is gone poll reports POLLERR, and
        // the failing write is what closes the pipe.
        if (watch[0].revents != 0) {
            const ssize_t sent =
                ::write(pipes.input[1], run.input.data() + written, run.input.size() - written);
            if (sent > 0) {
                written += static_cast<std::size_t>(sent);
            }
            // The write end is non-blocking, so a long input goes out in pieces as the pipe
            // drains. An error such as EPIPE drops the unsent rest.
            if ((sent < 0 && errno != EAGAIN && errno != EINTR) || written == run.input.size()) {
                Pipes::close_one(pipes.input[1]);
            }
        }
        if (watch[1].revents != 0) {
            read_into(pipes.output[0], result.out, run.output_read_limit);
        }
        if (watch[2].revents != 0) {
            read_into(pipes.error[0], result.err, std::nullopt);
        }
        if (watch[3].revents != 0 && ::waitpid(pid, &result.wait_status, WNOHANG) == pid) {
            reaped = true;
        }
    }
    // The group is killed first, then the program by its own pid in case it is not in that group.
    // The wait then blocks until it is reaped.
    if (!reaped) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &result.wait_status, 0);
    } else {
        // Signal 0 delivers nothing and just tells whether the group still has a member.
        result.group_outlived = ::kill(-pid, 0) == 0;
        if (result.timed_out) {
            ::kill(-pid, SIGKILL);
        }
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    return result;
}

ProgramResult run_program(std::vector<std::string> argv, std::string input) {
    ProgramRun run;
    run.argv = std::move(argv);
    run.input = std::move(input);
    return run_program(run);
}

std::string read_file(const std::filesystem::path& path) {
    // A missing or empty file gives no characters to copy, so content stays empty and no exception
    // is thrown.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace attenuator::testing
