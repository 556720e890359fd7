#include "fpfault/fp_fault.h"

#include <ucontext.h>
#include <unistd.h>

#include <cfenv>
#include <csignal>
#include <string_view>

#include "exit_status.h"
#include "platform/console.h"
#include "platform/spooler_job.h"
#include "platform/terminal.h"

// The hardware trap is used rather than a test of each divisor: the division itself
// raises it, so no result is stored and nothing after it runs. The handler does all its
// work with async-signal-safe calls (kill, poll, write, tcsetattr, sigprocmask, sigaction,
// _exit) and never returns, so no siglongjmp is needed.

namespace attenuator {
namespace {

constexpr unsigned INVALID_OPERATION = 0x01;
constexpr unsigned ZERO_DIVIDE = 0x04;
constexpr unsigned OVERFLOW_FAULT = 0x08;
constexpr unsigned EXCEPTION_BITS = 0x3f;
constexpr unsigned TRAPPED = ~FP_CONTROL_WORD & (INVALID_OPERATION | ZERO_DIVIDE | OVERFLOW_FAULT);

// Each message is one text so that it goes out in one write.
constexpr std::string_view DOMAIN_MESSAGE = "Floating point error: Domain.";
constexpr std::string_view SINGULARITY_MESSAGE =
    "Floating point error: Singularity (or div by zero).";
constexpr std::string_view OVERFLOW_MESSAGE = "Floating point error: Overflow.";

struct sigaction previous_action {};

// The unmasked exceptions raised in the interrupted context, as x87 status bits.
unsigned pending_in(const void* context, const siginfo_t* info) noexcept {
#if defined(__x86_64__)
    const auto* fpu = static_cast<const ucontext_t*>(context)->uc_mcontext.fpregs;
    if (fpu != nullptr) {
        const unsigned sse = fpu->mxcsr & ~(fpu->mxcsr >> 7) & EXCEPTION_BITS;
        const unsigned x87 = fpu->swd & ~fpu->cwd & EXCEPTION_BITS;
        return (sse | x87) & TRAPPED;
    }
#else
    static_cast<void>(context);
#endif
    switch (info->si_code) {
        case FPE_FLTINV:
            return INVALID_OPERATION;
        case FPE_FLTDIV:
            return ZERO_DIVIDE;
        case FPE_FLTOVF:
            return OVERFLOW_FAULT;
        default:
            return 0;
    }
}

// A SIGFPE that is no floating-point fault (an integer division, a kill) takes the
// course it would have taken without this handler.
void pass_on(int signal_number, siginfo_t* info, void* context) noexcept {
    const bool sent = info->si_code <= 0;  // by kill, sigqueue or raise
    if (previous_action.sa_handler == SIG_IGN) {
        if (!sent) {
            ::sigaction(SIGFPE, &previous_action, nullptr);
        }
        return;
    }
    if (previous_action.sa_handler == SIG_DFL) {
        platform::end_job();
        platform::restore_terminal();
        ::sigaction(SIGFPE, &previous_action, nullptr);
        if (sent) {
            ::raise(SIGFPE);  // delivered with the default action once this handler returns
        }
        return;  // a trapping instruction runs again and traps with the default action
    }
    if ((previous_action.sa_flags & SA_SIGINFO) != 0) {
        previous_action.sa_sigaction(signal_number, info, context);
    } else {
        previous_action.sa_handler(signal_number);
    }
}

void on_fp_trap(int signal_number, siginfo_t* info, void* context) {
    const bool integer_fault = info->si_code == FPE_INTDIV || info->si_code == FPE_INTOVF;
    const unsigned pending = integer_fault || info->si_code <= 0 ? 0 : pending_in(context, info);
    if (pending == 0) {
        pass_on(signal_number, info, context);
        return;
    }
    report_fp_fault(pending);
}

}  // namespace

void install_fp_fault_handler() {
    std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
    const unsigned short control_word = FP_CONTROL_WORD;
    asm volatile("fninit\n\tfldcw %0" : : "m"(control_word));
#endif
    std::fesetround(FE_TONEAREST);
    feenableexcept(static_cast<int>(TRAPPED));

    struct sigaction action {};
    action.sa_sigaction = on_fp_trap;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    ::sigaction(SIGFPE, &action, &previous_action);
}

FpTrapsHeld::FpTrapsHeld() noexcept : armed_(fegetexcept()) {
    fedisableexcept(armed_);
}

FpTrapsHeld::~FpTrapsHeld() {
    // On the x87 a flag left raised traps at the next instruction once armed again.
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(armed_);
}

void report_fp_fault(unsigned pending_faults) noexcept {
    std::feclearexcept(FE_ALL_EXCEPT);
    // Before the message: lp may hold the terminal, and nothing of the job may outlive us.
    platform::end_job();
    std::string_view message = OVERFLOW_MESSAGE;
    if ((pending_faults & INVALID_OPERATION) != 0) {
        message = DOMAIN_MESSAGE;
    } else if ((pending_faults & ZERO_DIVIDE) != 0) {
        message = SINGULARITY_MESSAGE;
    }
    platform::write_error(message);
    platform::flush_output_from_signal();
    platform::end_terminal_line();
    platform::restore_terminal();
    ::sigaction(SIGFPE, &previous_action, nullptr);
    _exit(FP_FAULT_EXIT_STATUS);
}

}  // namespace attenuator
