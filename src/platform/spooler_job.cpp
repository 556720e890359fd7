#include "platform/spooler_job.h"

#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/ending_signals.h"
#include "platform/retried_calls.h"

namespace attenuator::platform {
namespace {

// The running job, read by signal handlers. group is set last when a job starts and
// cleared first when it is forgotten or ended.
volatile sig_atomic_t group = 0;
volatile sig_atomic_t pidfd = -1;
volatile sig_atomic_t grace_ms = 0;
volatile sig_atomic_t terminal = -1;
// Whether lp's group holds the terminal now; lent_settings are written before it is set.
volatile sig_atomic_t lent = 0;
termios lent_settings{};
// The settings lp had made when it was stopped (its echo off for a password, say), put back
// when it gets the terminal again, as a shell does for the jobs it continues.
volatile sig_atomic_t has_stopped_settings = 0;
termios stopped_settings{};

// The actions found for the signals watched while a job runs, put back when it is over.
struct sigaction found[NSIG];
bool replaced[NSIG] = {};

long long now_ms() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Whether lp has ended (it is not reaped here).
bool lp_has_ended(pid_t lp, int fd) noexcept {
    if (fd >= 0) {
        pollfd ended{fd, POLLIN, 0};
        return ::poll(&ended, 1, 0) == 1;
    }
    return child_end(lp) == ChildEnd::ended;
}

// Waits until lp has ended, at most until deadline_ms.
void wait_for_lp(pid_t lp, int fd, long long deadline_ms) noexcept {
    for (;;) {
        if (lp_has_ended(lp, fd)) {
            return;
        }
        const long long left = deadline_ms - now_ms();
        if (left <= 0) {
            return;
        }
        if (fd >= 0) {
            pollfd ended{fd, POLLIN, 0};
            ::poll(&ended, 1, static_cast<int>(left));
        } else {
            ::poll(nullptr, 0, left < 5 ? static_cast<int>(left) : 5);
        }
    }
}

// SIGTTOU blocked while it lives: from the background a change of the terminal would stop
// the program with it.
class TerminalOutputHeld {
  public:
    TerminalOutputHeld() noexcept {
        sigset_t terminal_output;
        sigemptyset(&terminal_output);
        sigaddset(&terminal_output, SIGTTOU);
        ::pthread_sigmask(SIG_BLOCK, &terminal_output, &before_);
    }
    ~TerminalOutputHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    TerminalOutputHeld(const TerminalOutputHeld&) = delete;
    TerminalOutputHeld& operator=(const TerminalOutputHeld&) = delete;

  private:
    sigset_t before_;
};

// Makes group the foreground process group of fd; call with SIGTTOU held.
void set_foreground(int fd, pid_t foreground) noexcept {
    while (::tcsetpgrp(fd, foreground) != 0 && errno == EINTR) {
    }
}

bool in_foreground(int fd) noexcept {
    return fd >= 0 && ::tcgetpgrp(fd) == ::getpgrp();
}

// Keeps the settings lp has the terminal in, while it holds it.
void keep_stopped_settings() noexcept {
    if (lent != 0 && ::tcgetattr(terminal, &stopped_settings) == 0) {
        has_stopped_settings = 1;
    }
}

void install_watching(int signal_number, void (*handler)(int, siginfo_t*, void*)) noexcept {
    struct sigaction watching {};
    watching.sa_sigaction = handler;
    sigfillset(&watching.sa_mask);
    watching.sa_flags = SA_SIGINFO | SA_RESTART;
    ::sigaction(signal_number, &watching, nullptr);
}

// Chains to the action found for signal_number; the default one is taken at once.
void take_found_course(int signal_number, siginfo_t* info, void* context) noexcept {
    const struct sigaction before = found[signal_number];
    if ((before.sa_flags & SA_SIGINFO) != 0) {
        before.sa_sigaction(signal_number, info, context);
    } else if (before.sa_handler == SIG_DFL) {
        take_default_course(signal_number);
    } else if (before.sa_handler != SIG_IGN) {
        before.sa_handler(signal_number);
    }
}

void on_ending_signal(int signal_number, siginfo_t* info, void* context) {
    const int errno_saved = errno;
    end_job();
    ::sigaction(signal_number, &found[signal_number], nullptr);
    replaced[signal_number] = false;
    take_found_course(signal_number, info, context);
    errno = errno_saved;
}

// The program stopped on its own (SIGTSTP sent to it alone): lp stops with it. A read that
// waits on the terminal goes on in the background, and lp would take the shell's input.
void on_stop_signal(int signal_number, siginfo_t* info, void* context) {
    const int errno_saved = errno;
    const pid_t lp = group;
    if (lp > 0) {
        ::kill(-lp, SIGTSTP);
        keep_stopped_settings();
        take_terminal_back();
    }
    ::sigaction(signal_number, &found[signal_number], nullptr);
    take_found_course(signal_number, info, context);
    // Continued: a handler that put itself back, or the default, gives way to this one.
    if (group > 0) {
        install_watching(signal_number, on_stop_signal);
    }
    errno = errno_saved;
}

// Puts handler in the place of the action found for signal_number, unless that ignores it.
void watch_signal(int signal_number, void (*handler)(int, siginfo_t*, void*)) noexcept {
    struct sigaction current {};
    ::sigaction(signal_number, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) {
        return;
    }
    found[signal_number] = current;
    install_watching(signal_number, handler);
    replaced[signal_number] = true;
}

}  // namespace

ChildEnd child_end(pid_t child) noexcept {
    siginfo_t info{};
    const int result =
        ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
    if (result == 0) {
        return info.si_pid == child ? ChildEnd::ended : ChildEnd::running;
    }
    return errno == ECHILD ? ChildEnd::reaped : ChildEnd::running;
}

void watch_job(const JobStart& job) noexcept {
    pidfd = job.pidfd;
    grace_ms = static_cast<sig_atomic_t>(job.grace.count());
    terminal = job.terminal;
    lent_settings = job.settings;
    lent = job.lent ? 1 : 0;
    group = job.group;
    // The job's own handlers, apart from the terminal's restoring ones: they must also be there
    // when standard input is no terminal and no other handler is. Every signal that ends the
    // program ends the job first, its faults too.
    for (const int signal_number : TERMINATING_SIGNALS) {
        watch_signal(signal_number, on_ending_signal);
    }
    for (const int signal_number : FAULT_SIGNALS) {
        watch_signal(signal_number, on_ending_signal);
    }
    if (job.terminal >= 0) {
        watch_signal(SIGTSTP, on_stop_signal);
    }
}

void end_job() noexcept {
    const pid_t lp = group;
    if (lp <= 0) {
        return;
    }
    group = 0;
    ::kill(-lp, SIGTERM);
    ::kill(-lp, SIGCONT);
    wait_for_lp(lp, pidfd, now_ms() + grace_ms);
    ::kill(-lp, SIGKILL);
    take_terminal_back();
}

void take_terminal_back() noexcept {
    if (lent == 0) {
        return;
    }
    const int errno_saved = errno;
    {
        const TerminalOutputHeld held;
        set_foreground(terminal, ::getpgrp());
        set_terminal_settings(terminal, TCSADRAIN, lent_settings);
    }
    lent = 0;
    // Another process of this program's job (a tee behind it) that wrote to the terminal
    // while lp held it was stopped by SIGTTOU if the terminal has tostop set.
    ::kill(0, SIGCONT);
    errno = errno_saved;
}

void follow_job_stop() noexcept {
    // With the terminal this program's (its shell took it back when the program itself was
    // stopped, and gave it to it again), only lp has to go on.
    if (in_foreground(terminal)) {
        return;
    }
    keep_stopped_settings();
    take_terminal_back();
    // The whole group, as the terminal's Ctrl-Z would have stopped it: a shell counts a
    // pipeline as stopped only when every process of it is.
    ::kill(0, SIGTSTP);
}

bool resume_job_in_foreground() noexcept {
    const pid_t lp = group;
    if (lp <= 0 || !in_foreground(terminal)) {
        return false;
    }
    if (::tcgetattr(terminal, &lent_settings) == 0) {
        if (has_stopped_settings != 0) {
            set_terminal_settings(terminal, TCSADRAIN, stopped_settings);
            has_stopped_settings = 0;
        }
        {
            const TerminalOutputHeld held;
            set_foreground(terminal, lp);
        }
        lent = 1;
    }
    ::kill(-lp, SIGCONT);
    return true;
}

void forget_job() noexcept {
    group = 0;
    lent = 0;
    has_stopped_settings = 0;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (!replaced[signal_number]) {
            continue;
        }
        struct sigaction current {};
        ::sigaction(signal_number, nullptr, &current);
        if ((current.sa_flags & SA_SIGINFO) != 0 &&
            (current.sa_sigaction == on_ending_signal || current.sa_sigaction == on_stop_signal)) {
            ::sigaction(signal_number, &found[signal_number], nullptr);
        }
        replaced[signal_number] = false;
    }
    pidfd = -1;
    terminal = -1;
}

}  // namespace attenuator::platform
