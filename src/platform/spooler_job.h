// The print spooler's processes while a job runs: lp's own process group, the terminal it
// may have been lent, and their end on every way the program ends, from signal handlers
// too. One job at a time.
//
// The job is lp's process group, so that ending it also ends whatever lp started. While
// the job runs, each signal that would end the program (and is not ignored) first ends the
// job and then takes the course it had before; the floating-point fault exit and the
// output failure exit call end_job themselves. With a terminal, a SIGTSTP that stops the
// program alone first stops lp and takes the terminal back.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>

namespace attenuator::platform {

// How a child of this program stands, looked at without reaping it. Async-signal-safe.
enum class ChildEnd {
    running,
    ended,   // left for its parent to reap
    reaped,  // no child any more: reaped elsewhere, its status gone
};
ChildEnd child_end(pid_t child) noexcept;

// The job that has just started.
struct JobStart {
    // lp's process group; lp is its leader.
    pid_t group = -1;
    // Becomes readable when lp ends; -1 on kernels without pidfds.
    int pidfd = -1;
    // The time lp's group gets between SIGTERM and SIGKILL when the job is ended.
    std::chrono::milliseconds grace{0};
    // The terminal lp may ask on, or -1.
    int terminal = -1;
    // Whether the group was made the terminal's foreground process group at start, and
    // the terminal's settings of that moment.
    bool lent = false;
    termios settings{};
};

// Takes note of the job and installs the ending handlers. Call with the terminating signals
// (terminating_signal_set()), the fault signals and SIGTSTP blocked, so that none can come
// between lp's start and this.
void watch_job(const JobStart& job) noexcept;

// Ends the running job: SIGTERM (and SIGCONT, so that a stopped lp acts on it) to lp's
// group, SIGKILL to the group once lp has ended or the grace has passed, then takes the
// terminal back (see take_terminal_back). lp is left for its parent to reap, so its group
// id cannot pass to another process meanwhile. Nothing when no job runs or it has already
// been ended. Async-signal-safe.
void end_job() noexcept;

// When lp's group holds the terminal: makes this process's group its foreground process
// group again and puts back the settings it had when it was lent (what lp changed, such as
// the echo turned off for a password, does not stay). Async-signal-safe.
void take_terminal_back() noexcept;

// lp was stopped by a terminal signal (Ctrl-Z, or a read or write of the terminal in the
// background). Unless this program is the terminal's foreground job, does what a shell does
// for a job it runs: takes the terminal back and stops this program's whole process group,
// so that the user's shell sees the job stopped. Once continued in the foreground,
// resume_job_in_foreground continues lp.
void follow_job_stop() noexcept;

// When this program is the foreground job of lp's terminal: lends lp's group the terminal
// again, in the settings it had when it was stopped, and continues it, true. False, and
// nothing done, in the background.
bool resume_job_in_foreground() noexcept;

// Forgets the job once lp has been reaped, and puts back the signal actions found by
// watch_job (those that nobody changed since).
void forget_job() noexcept;

}  // namespace attenuator::platform
