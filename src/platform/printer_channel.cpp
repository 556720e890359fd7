#include "platform/printer_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "platform/ending_signals.h"
#include "platform/spooler_job.h"

extern char** environ;

namespace attenuator::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// On kernels without pidfds the end of lp is looked for this often.
constexpr milliseconds POLL_INTERVAL{10};
// The most of lp's first line that is kept: enough for any message of the print system.
constexpr std::size_t MESSAGE_MAX = 200;

// The time left until deadline, rounded up to whole milliseconds, for poll(); 0 once the
// deadline has passed.
milliseconds time_until(Clock::time_point deadline) {
    const milliseconds left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    return left > milliseconds{0} ? left : milliseconds{0};
}

// The path of the first executable regular file called name in PATH (or, without PATH,
// in the system's default path), searched the way execvp searches; empty when none is.
std::string find_on_path(const char* name) {
    std::string search;
    if (const char* path = std::getenv("PATH")) {
        search = path;
    } else {
        const std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
        search.resize(size);
        ::confstr(_CS_PATH, search.data(), size);
        search.resize(size > 0 ? size - 1 : 0);
    }
    std::size_t start = 0;
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string::npos) {
            end = search.size();
        }
        std::string candidate = search.substr(start, end - start);
        candidate = (candidate.empty() ? std::string(".") : candidate) + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Moves fd above the standard descriptors, so that the child's stdin, stdout and stderr
// can never be one of the pipes' ends. Keeps close-on-exec.
bool lift_above_standard(int& fd) {
    if (fd > STDERR_FILENO) {
        return true;
    }
    const int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    fd = lifted;
    return lifted >= 0;
}

// A pipe, both ends close-on-exec and above the standard descriptors.
bool make_pipe(int (&ends)[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ends[0] = ends[1] = -1;
        return false;
    }
    if (lift_above_standard(ends[0]) && lift_above_standard(ends[1])) {
        return true;
    }
    close_fd(ends[0]);
    close_fd(ends[1]);
    return false;
}

// A descriptor that becomes readable when child ends; -1 on kernels without pidfds.
int open_pidfd(pid_t child) {
    return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
}

// Whether the child has stopped on a terminal signal; the report of its stop is taken, so
// that each stop is told once.
bool stopped_by_terminal_signal(pid_t child) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED | WNOHANG) != 0 ||
        info.si_pid != child || info.si_code != CLD_STOPPED) {
        return false;
    }
    const int stop = info.si_status;
    return stop == SIGTSTP || stop == SIGTTIN || stop == SIGTTOU;
}

// Reaps the child and returns its wait status; 0 (a clean exit) when it was reaped
// elsewhere and its status is gone.
int reap(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return 0;
        }
    }
    return status;
}

// A line of lp's as one line of ours: no line break or other control character in it.
std::string as_one_line(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    for (char& c : line) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '\t') {
            c = ' ';
        } else if (code < 0x20 || code == 0x7f) {
            c = '?';
        }
    }
    return line;
}

bool has_text(std::string_view line) {
    return line.find_first_not_of(" \t\r") != std::string_view::npos;
}

// Interrupts ppoll() when lp stops or ends; the waiting itself is done with waitid.
void on_child_signal(int) {}

}  // namespace

PrinterChannel::PrinterChannel(PrintLimits limits, int terminal)
    : limits_(limits), terminal_(terminal) {}

PrinterChannel::~PrinterChannel() {
    if (child_ >= 0) {
        close();
    }
}

bool PrinterChannel::open() {
    if (child_ >= 0) {
        return true;
    }
    job_.clear();
    output_line_.clear();
    spooler_message_.clear();
    const std::string lp = find_on_path("lp");
    if (lp.empty()) {
        outcome_ = Outcome::no_spooler;
        return false;
    }
    outcome_ = Outcome::not_started;

    int job[2];
    int output[2];
    if (!make_pipe(job)) {
        return false;
    }
    if (!make_pipe(output)) {
        close_fd(job[0]);
        close_fd(job[1]);
        return false;
    }

    // No ending signal may come between lp's start and the watch that ends it with the
    // program, and no SIGTSTP: lp holds the terminal from its start, and only the watch
    // stops it and takes the terminal back before the program stops. Until the watch is
    // there the program may be kept off the processor while lp runs, so a fault signal sent
    // meanwhile waits too; the code between is system calls alone, which cannot fault.
    // SIGCHLD stays blocked until close(), which waits for it in ppoll().
    sigset_t held = terminating_signal_set();
    for (const int signal_number : FAULT_SIGNALS) {
        sigaddset(&held, signal_number);
    }
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCHLD);
    ::pthread_sigmask(SIG_BLOCK, &held, &mask_before_);
    // Also replaces SIGCHLD ignored: the kernel would then reap lp itself and its exit
    // status, the spooler's answer, would be lost.
    struct sigaction child_signal {};
    child_signal.sa_handler = on_child_signal;
    sigemptyset(&child_signal.sa_mask);
    ::sigaction(SIGCHLD, &child_signal, &child_action_before_);

    // A terminal lp may ask on is lent to it only by the terminal's foreground job: a
    // background program must not take it from whoever has it.
    termios settings{};
    const bool lend = terminal_ >= 0 && ::tcgetpgrp(terminal_) == ::getpgrp() &&
                      ::tcgetattr(terminal_, &settings) == 0;

    // lp gets the job pipe as stdin, the output pipe as stdout and stderr and nothing else;
    // it starts with no blocked signals and SIGPIPE and SIGCHLD at their defaults, whatever
    // this program set, in a process group of its own, so that ending it ends whatever it
    // started too. The terminal is handed over in the child before lp runs, so that lp
    // never meets it in the background.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (lend) {
        posix_spawn_file_actions_addtcsetpgrp_np(&actions, terminal_);
    }
    posix_spawn_file_actions_adddup2(&actions, job[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t to_default;
    sigemptyset(&to_default);
    sigaddset(&to_default, SIGPIPE);
    sigaddset(&to_default, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes, &to_default);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    // The destination and the job options are the print system's business (LPDEST,
    // PRINTER, lpoptions): only -s, so that lp does not print the job id.
    char name[] = "lp";
    char quiet[] = "-s";
    char* const arguments[] = {name, quiet, nullptr};
    pid_t child = -1;
    const int error = ::posix_spawn(&child, lp.c_str(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close_fd(output[1]);
    if (error != 0) {
        close_fd(job[0]);
        close_fd(job[1]);
        close_fd(output[0]);
        ::sigaction(SIGCHLD, &child_action_before_, nullptr);
        ::pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
        return false;
    }

    // Our read end of the job pipe stays open: so a write never meets a pipe without a
    // reader (no SIGPIPE, no EPIPE), and close() can see what lp left unread. Only our
    // write end is non-blocking: lp reads an ordinary pipe.
    job_read_fd_ = job[0];
    job_fd_ = job[1];
    output_fd_ = output[0];
    ::fcntl(job_fd_, F_SETFL, ::fcntl(job_fd_, F_GETFL) | O_NONBLOCK);
    ::fcntl(output_fd_, F_SETFL, ::fcntl(output_fd_, F_GETFL) | O_NONBLOCK);
    pidfd_ = open_pidfd(child);
    child_ = child;
    deadline_ = Clock::now() + limits_.whole_job;
    watch_job(JobStart{child, pidfd_, limits_.grace, terminal_, lend, settings});

    sigset_t during = mask_before_;
    sigaddset(&during, SIGCHLD);
    ::pthread_sigmask(SIG_SETMASK, &during, nullptr);
    outcome_ = Outcome::printed;
    return true;
}

void PrinterChannel::put(std::string_view text) {
    if (child_ < 0) {
        return;
    }
    for (const char c : text) {
        if (c == '\n') {
            job_ += '\r';
        }
        job_ += c;
    }
}

void PrinterChannel::read_spooler_output() {
    // Bounded, so that an lp that writes without end cannot keep close() from its limit.
    for (int chunks = 0; chunks < 64 && output_fd_ >= 0; ++chunks) {
        char chunk[512];
        const ssize_t got = ::read(output_fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got == 0 || errno != EAGAIN) {
                close_fd(output_fd_);
            }
            return;
        }
        for (const char c : std::string_view(chunk, static_cast<std::size_t>(got))) {
            if (!spooler_message_.empty()) {
                break;
            }
            if (c != '\n') {
                if (output_line_.size() < MESSAGE_MAX) {
                    output_line_ += c;
                }
                continue;
            }
            if (has_text(output_line_)) {
                spooler_message_ = as_one_line(output_line_);
            }
            output_line_.clear();
        }
    }
}

PrinterChannel::Outcome PrinterChannel::close() {
    if (child_ < 0) {
        return outcome_;
    }
    sigset_t waiting = mask_before_;
    sigdelset(&waiting, SIGCHLD);
    bool write_failed = false;
    bool ended_at_limit = false;
    bool stopped = false;
    std::size_t written = 0;
    for (;;) {
        // A hardcopy is a few kilobytes, far below a pipe's capacity: this is one write.
        while (job_fd_ >= 0 && written < job_.size()) {
            const ssize_t sent = ::write(job_fd_, job_.data() + written, job_.size() - written);
            if (sent > 0) {
                written += static_cast<std::size_t>(sent);
            } else if (sent < 0 && errno == EINTR) {
                continue;
            } else {
                write_failed = sent < 0 && errno != EAGAIN;
                break;
            }
        }
        if (job_fd_ >= 0 && (written == job_.size() || write_failed)) {
            close_fd(job_fd_);  // lp's end of input
        }
        read_spooler_output();
        if (terminal_ >= 0) {
            if (stopped_by_terminal_signal(child_)) {
                stopped = true;
                // The time stopped does not count against lp.
                const Clock::duration left = deadline_ - Clock::now();
                follow_job_stop();
                deadline_ = Clock::now() + left;
            }
            if (stopped && resume_job_in_foreground()) {
                stopped = false;
            }
        }
        // Reaped elsewhere, it leaves nothing to wait for.
        if (child_end(child_) != ChildEnd::running) {
            break;
        }
        milliseconds timeout = time_until(deadline_);
        if (timeout == milliseconds{0}) {
            ended_at_limit = true;
            break;
        }
        if (pidfd_ < 0 && timeout > POLL_INTERVAL) {
            timeout = POLL_INTERVAL;
        }
        pollfd watch[3] = {{job_fd_, POLLOUT, 0}, {output_fd_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
        const timespec wait_at_most{static_cast<time_t>(timeout.count() / 1000),
                                    static_cast<long>(timeout.count() % 1000) * 1'000'000};
        ::ppoll(watch, 3, &wait_at_most, &waiting);
    }

    // The job is over: what lp left running in its group goes with it, while lp, still
    // unreaped, keeps the group's id its own.
    end_job();
    read_spooler_output();
    if (spooler_message_.empty() && has_text(output_line_)) {
        spooler_message_ = as_one_line(output_line_);
    }
    int unread = 0;
    if (::ioctl(job_read_fd_, FIONREAD, &unread) != 0) {
        unread = 0;
    }
    close_fd(job_fd_);
    close_fd(job_read_fd_);
    close_fd(output_fd_);
    const int status = reap(child_);
    close_fd(pidfd_);
    child_ = -1;
    forget_job();
    ::sigaction(SIGCHLD, &child_action_before_, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);

    if (ended_at_limit) {
        outcome_ = Outcome::no_answer;
    } else if (WIFSIGNALED(status)) {
        outcome_ = Outcome::stopped;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        outcome_ = Outcome::refused;
    } else if (write_failed || written < job_.size() || unread > 0) {
        outcome_ = Outcome::incomplete;
    } else {
        outcome_ = Outcome::printed;
    }
    job_.clear();
    return outcome_;
}

}  // namespace attenuator::platform
