// Standard output and standard error of the program.
//
// Standard output is written through at every call when it is a terminal and in 512-byte
// blocks otherwise, the last block when the program ends. The pending block lives in static
// storage so that the floating-point fault handler can write it out from a signal handler.
#pragma once

#include <string_view>

#include "platform/text_sink.h"

namespace attenuator::platform {

// Decides once whether standard output is a terminal. Called at program start.
void console_init() noexcept;

// Whether standard output is a pipe or a socket: another program then passes the text on,
// at a time of its own.
bool output_is_pipe() noexcept;

// Writes text to standard output. A failed write ends the program with a message on
// standard error and EXIT_STATUS_OUTPUT_FAILED; a closed pipe ends it as SIGPIPE does.
void write_output(std::string_view text);

// Writes out the pending block; the same failure rule as write_output.
void flush_output();

// Writes out the pending block, ignoring errors. Async-signal-safe.
void flush_output_from_signal() noexcept;

// Writes text to standard error at once, unbuffered, ignoring errors. Async-signal-safe.
void write_error(std::string_view text) noexcept;

// Writes one line, text then detail, without a line break of their own, to standard error.
// On a terminal it starts on a new line, so it does not run on behind an echoed key.
void write_error_line(std::string_view text, std::string_view detail = {}) noexcept;

// Ends the program with status, after writing out the pending block (a failed write turns
// the status into EXIT_STATUS_OUTPUT_FAILED) and giving the terminal back.
[[noreturn]] void end_program(int status);

// The screen as a report destination.
class StandardOutputSink final : public TextSink {
  public:
    void put(std::string_view text) override { write_output(text); }
};

}  // namespace attenuator::platform
