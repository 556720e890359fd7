#include "platform/printer_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

extern char** environ;

namespace attenuator::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// lp reads its standard input at once; one that makes no room for this long is stuck.
constexpr milliseconds WRITE_PATIENCE{10'000};
// How long close() waits for lp to take the rest of the job and exit before stopping it.
constexpr milliseconds EXIT_PATIENCE{10'000};
// How often close() looks again at a pipe lp has not emptied yet, or at a child it cannot
// wait for through a pidfd.
constexpr milliseconds POLL_INTERVAL{10};

// The time left until deadline, rounded up to whole milliseconds and at most cap, for
// poll(); 0 once the deadline has passed.
int milliseconds_until(Clock::time_point deadline, milliseconds cap) {
    const milliseconds left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (left <= milliseconds{0}) {
        return 0;
    }
    return static_cast<int>(left < cap ? left.count() : cap.count());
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

// Moves fd above the standard descriptors, so that the child's stdin, stdout and stderr
// can never be one of the pipe's ends. Keeps close-on-exec.
bool lift_above_standard(int& fd) {
    if (fd > STDERR_FILENO) {
        return true;
    }
    const int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    fd = lifted;
    return lifted >= 0;
}

// Reaps the child if it has ended. ECHILD (the child was reaped elsewhere, so its status is
// gone) counts as a clean exit; SIGCHLD is at its default while the channel is open, so the
// kernel does not reap it.
bool reap(pid_t child, int& status) {
    for (;;) {
        const pid_t result = ::waitpid(child, &status, WNOHANG);
        if (result == child) {
            return true;
        }
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result < 0 && errno == ECHILD) {
            status = 0;
            return true;
        }
        return false;
    }
}

// A descriptor that becomes readable when child ends; -1 on kernels without pidfds.
int open_pidfd(pid_t child) {
    return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
}

// Waits until the child has ended, at most until deadline. pidfd may be -1 (a kernel
// without pidfds): then the child is looked at again every POLL_INTERVAL.
bool wait_for_exit(int pidfd, pid_t child, Clock::time_point deadline, int& status) {
    for (;;) {
        if (reap(child, status)) {
            return true;
        }
        const int timeout =
            milliseconds_until(deadline, pidfd >= 0 ? EXIT_PATIENCE : POLL_INTERVAL);
        if (timeout == 0) {
            return false;
        }
        if (pidfd >= 0) {
            pollfd ended{pidfd, POLLIN, 0};
            ::poll(&ended, 1, timeout);
        } else {
            ::poll(nullptr, 0, timeout);
        }
    }
}

// Writes size bytes to the non-blocking pipe, waiting for room at most WRITE_PATIENCE
// (not at all when wait is false). SIGPIPE from a reader that has gone is blocked during
// the write and consumed, so it cannot end the program. True when every byte went out.
bool write_to_pipe(int fd, const char* data, std::size_t size, bool wait) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t previous_mask;
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous_mask);
    sigset_t pending;
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

    const Clock::time_point deadline = Clock::now() + WRITE_PATIENCE;
    bool broken = false;
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written >= 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN || !wait) {
            broken = errno == EPIPE;
            break;
        }
        const int timeout = milliseconds_until(deadline, WRITE_PATIENCE);
        pollfd room{fd, POLLOUT, 0};
        if (timeout == 0 || (::poll(&room, 1, timeout) < 0 && errno != EINTR)) {
            break;
        }
    }

    if (broken && !was_pending) {
        const timespec no_wait{};
        while (::sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    return size == 0;
}

}  // namespace

PrinterChannel::~PrinterChannel() {
    if (child_ >= 0) {
        close();
    }
}

bool PrinterChannel::open() {
    if (child_ >= 0) {
        return true;
    }
    write_failed_ = false;
    buffered_ = 0;
    const std::string lp = find_on_path("lp");
    if (lp.empty()) {
        outcome_ = Outcome::no_spooler;
        return false;
    }
    outcome_ = Outcome::not_started;

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    if (!lift_above_standard(ends[0]) || !lift_above_standard(ends[1])) {
        for (const int fd : ends) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        return false;
    }

    // With SIGCHLD ignored the kernel would reap lp itself and its exit status, the
    // spooler's answer, would be lost: it is at its default while the channel is open.
    struct sigaction child_signal {};
    ::sigaction(SIGCHLD, nullptr, &child_signal);
    child_signal_was_ignored_ = child_signal.sa_handler == SIG_IGN;
    if (child_signal_was_ignored_) {
        ::signal(SIGCHLD, SIG_DFL);
    }

    // lp gets the pipe as stdin, keeps our stdout and stderr and nothing else; it starts
    // with no blocked signals and SIGPIPE and SIGCHLD at their defaults, whatever this
    // program set, in a process group of its own, so that stopping it stops whatever it
    // started too.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigaddset(&pipe_signal, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    // The destination and the job options are the print system's business (LPDEST,
    // PRINTER, lpoptions): only -s, so that lp does not print the job id on our screen.
    char name[] = "lp";
    char quiet[] = "-s";
    char* const arguments[] = {name, quiet, nullptr};
    pid_t child = -1;
    const int error = ::posix_spawn(&child, lp.c_str(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (error != 0) {
        ::close(ends[1]);
        restore_child_signal();
        return false;
    }

    // Only our end is non-blocking: lp reads an ordinary pipe.
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    pipe_fd_ = ends[1];
    child_ = child;
    outcome_ = Outcome::printed;
    return true;
}

void PrinterChannel::put(std::string_view text) {
    if (pipe_fd_ < 0) {
        return;
    }
    const auto append = [this](char c) {
        buffer_[buffered_++] = c;
        if (buffered_ == sizeof buffer_) {
            pass_on();
        }
    };
    for (const char c : text) {
        if (c == '\n') {
            append('\r');
            append('\n');
            pass_on();
        } else {
            append(c);
            if (c == '\r') {
                pass_on();
            }
        }
    }
}

void PrinterChannel::pass_on() {
    if (buffered_ == 0) {
        return;
    }
    // Once lp has failed a write, no further write waits for it: a job that cannot be
    // printed whole must not hold the program up line after line.
    if (!write_to_pipe(pipe_fd_, buffer_, buffered_, !write_failed_)) {
        write_failed_ = true;
    }
    buffered_ = 0;
}

PrinterChannel::Outcome PrinterChannel::close() {
    if (child_ < 0) {
        return outcome_;
    }
    pass_on();

    const Clock::time_point deadline = Clock::now() + EXIT_PATIENCE;
    const int pidfd = open_pidfd(child_);
    int status = 0;
    bool ended = false;
    // lp that exits while bytes are still in the pipe has not taken the whole job; wait
    // until it has read everything (or ended) before giving it the end of input.
    int unread = 0;
    for (;;) {
        if (::ioctl(pipe_fd_, FIONREAD, &unread) != 0) {
            unread = 0;
        }
        if (unread == 0) {
            break;
        }
        const Clock::time_point look_again = Clock::now() + POLL_INTERVAL;
        ended = wait_for_exit(pidfd, child_, look_again < deadline ? look_again : deadline, status);
        if (ended || Clock::now() >= deadline) {
            break;
        }
    }
    if (ended && ::ioctl(pipe_fd_, FIONREAD, &unread) == 0 && unread > 0) {
        write_failed_ = true;
    }
    ::close(pipe_fd_);
    pipe_fd_ = -1;

    if (!ended) {
        ended = wait_for_exit(pidfd, child_, deadline, status);
    }
    if (pidfd >= 0) {
        ::close(pidfd);
    }

    if (!ended) {
        ::kill(-child_, SIGKILL);
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        outcome_ = Outcome::no_answer;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        outcome_ = Outcome::refused;
    } else if (write_failed_) {
        outcome_ = Outcome::incomplete;
    } else {
        outcome_ = Outcome::printed;
    }
    child_ = -1;
    buffered_ = 0;
    restore_child_signal();
    return outcome_;
}

void PrinterChannel::restore_child_signal() noexcept {
    if (child_signal_was_ignored_) {
        ::signal(SIGCHLD, SIG_IGN);
        child_signal_was_ignored_ = false;
    }
}

}  // namespace attenuator::platform
