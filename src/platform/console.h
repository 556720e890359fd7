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

// Whether standard output's text is taken to reach the terminal: it is the terminal, or a
// pipe or a socket, whose reader (tee, a pager) most likely shows it there, at a time of
// its own. Not for a file.
bool output_reaches_terminal() noexcept;

// Writes text to standard output; when that reaches the terminal, the text is noted on the
// terminal's line (see note_terminal_output). A failed write ends the program, after a
// running print job (see spooler_job.h), with a message on standard error and
// EXIT_STATUS_OUTPUT_FAILED; a closed pipe ends it as SIGPIPE does.
void write_output(std::string_view text);

// Writes out the pending block; the same failure rule as write_output.
void flush_output();

// Writes out the pending block, ignoring errors. Async-signal-safe.
void flush_output_from_signal() noexcept;

// Writes text to standard error at once, unbuffered, ignoring errors. Async-signal-safe.
// Text that goes to a terminal is noted on the terminal's line.
void write_error(std::string_view text) noexcept;

// Writes one line, text then detail, without a line break of their own, to standard error.
// On a terminal it starts on a new line, so it does not run on behind an echoed key.
void write_error_line(std::string_view text, std::string_view detail = {}) noexcept;

// Ends the program with status, after writing out the pending block (a failed write turns
// the status into EXIT_STATUS_OUTPUT_FAILED), ending the terminal's last line (see
// end_terminal_line) and giving the terminal back.
[[noreturn]] void end_program(int status);

// The screen as a report destination.
class StandardOutputSink final : public TextSink {
  public:
    void put(std::string_view text) override { write_output(text); }
};

}  // namespace attenuator::platform
