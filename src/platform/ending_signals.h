// The signals that end the program by their default action, which the program's handlers
// catch to leave the terminal and the print job as a user expects before it ends.
#pragma once

#include <csignal>

namespace attenuator::platform {

// Sent by a user or the system while the program runs (SIGPIPE: a closed pipe on standard
// output).
inline constexpr int TERMINATING_SIGNALS[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT,
                                              SIGPIPE,   SIGUSR1, SIGUSR2, SIGALRM,
                                              SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

// TERMINATING_SIGNALS as a set, to block them or to block them in a handler.
sigset_t terminating_signal_set() noexcept;

// The program's own faults. They are never blocked while the program computes: a fault
// while blocked ends the program at once, without any handler. Only the system calls that
// start a print job hold them (as posix_spawn itself holds every signal).
inline constexpr int FAULT_SIGNALS[] = {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGSYS};

// Takes the default course of signal_number at once, from its handler: the action set back
// to the default, the signal raised and let through. For a stop, returns on SIGCONT.
// Async-signal-safe.
void take_default_course(int signal_number) noexcept;

}  // namespace attenuator::platform
