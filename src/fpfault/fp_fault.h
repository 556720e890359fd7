// Floating-point faults: invalid operation, division by zero and overflow trap and end the
// program with a message; denormal operands, underflow and precision loss pass silently.
#pragma once

namespace attenuator {

// The x87 control word the program runs with: invalid operation, zero divide and overflow
// unmasked; denormal, underflow and precision masked; 64-bit significand; round to nearest.
inline constexpr unsigned FP_CONTROL_WORD = 0x0332;

// Clears the exception flags, loads FP_CONTROL_WORD (and the same traps for SSE
// arithmetic) and routes the trap to report_fp_fault, keeping the SIGFPE disposition found.
// Called once, before anything is read or printed.
void install_fp_fault_handler();

// Ends a running print job (see spooler_job.h), writes "Floating point error: " and the
// text of the first pending fault (invalid, then division by zero, then overflow) to
// standard error in one write, writes out pending standard output, gives the terminal
// back, puts back the SIGFPE disposition found at start and exits with
// FP_FAULT_EXIT_STATUS. pending_faults holds the x87 status bits: bit 0 invalid operation,
// bit 2 division by zero, bit 3 overflow. Async-signal-safe.
[[noreturn]] void report_fp_fault(unsigned pending_faults) noexcept;

// For its lifetime the armed exceptions give their IEEE default results (an infinity, a
// NaN) instead of trapping, for arithmetic that works with them and checks what it shows;
// at its end the flags raised meanwhile are cleared and the traps armed as they were.
class FpTrapsHeld {
  public:
    FpTrapsHeld() noexcept;
    ~FpTrapsHeld();
    FpTrapsHeld(const FpTrapsHeld&) = delete;
    FpTrapsHeld& operator=(const FpTrapsHeld&) = delete;

  private:
    int armed_;
};

}  // namespace attenuator
