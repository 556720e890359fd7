// The exit statuses of the program.
#pragma once

namespace attenuator {

inline constexpr int EXIT_STATUS_SUCCESS = 0;
// Standard input ended while an entry waited for its answer: the run is incomplete.
inline constexpr int EXIT_STATUS_INPUT_ENDED = 1;
// The command line was refused: an argument unknown or missing, a value not accepted, or a
// design that cannot be built.
inline constexpr int EXIT_STATUS_BAD_ARGUMENT = 2;
// A floating-point fault ended the run.
inline constexpr int FP_FAULT_EXIT_STATUS = 3;
// Standard output could not be written (a full disk, a device error).
inline constexpr int EXIT_STATUS_OUTPUT_FAILED = 4;
// Standard input could not be read (a directory, a closed descriptor, a device error).
inline constexpr int EXIT_STATUS_INPUT_FAILED = 5;
// A design from the command line needed more memory than the system gave (in practice the
// tolerance analysis of many trials under a memory limit); nothing was written.
inline constexpr int EXIT_STATUS_OUT_OF_MEMORY = 6;
// A design of the stock's values alone (--stock-only) needs more pieces than the stock has:
// the design was written, with how many of each value are still to buy.
inline constexpr int EXIT_STATUS_STOCK_SHORT = 7;

}  // namespace attenuator
