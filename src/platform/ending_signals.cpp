/*
 * Builds the set of ending signals and lets a caught signal act by its default.
 */
#include "platform/ending_signals.h"

#include <signal.h>

namespace attenuator::platform {

sigset_t terminating_signal_set() noexcept {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : TERMINATING_SIGNALS) {
        sigaddset(&signals, signal_number);
    }
    return signals;
}

void take_default_course(int signal_number) noexcept {
    ::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    // A signal is normally blocked inside its own handler, so the raise stays pending until the
    // unblocking delivers it.
    sigaddset(&only, signal_number);
    ::raise(signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

}  // namespace attenuator::platform
