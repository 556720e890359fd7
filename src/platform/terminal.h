// The terminal behind standard input: the only code that knows about termios.
//
// terminal_init decides once whether standard input is a terminal. From then on the
// terminal has one of three modes besides the settings found at start: the dialogue's
// (those settings without the driver's echo), raw input for an answer line and raw input
// for a question (no canonical lines, the interrupt and quit keys bytes). Every change of
// mode and the flag that records it are one step for this program's signal handlers, and
// the settings found are put back at exit, when a signal ends the program (then the signal
// takes its default course), around a suspension by Ctrl-Z (the mode is taken again when
// the program continues), and from the floating-point fault handler through
// restore_terminal.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/control_keys.h"
#include "platform/line_echo.h"

namespace attenuator::platform {

// Looks at standard input once: saves the terminal settings, finds the terminal to echo
// on, installs the restoring signal handlers (none for a signal ignored at start) and
// turns the driver's echo off for the dialogue. Harmless when standard input is not a
// terminal.
void terminal_init() noexcept;

bool input_is_terminal() noexcept;

ControlKeys control_keys() noexcept;

// What the interrupt, quit and suspend keys do during a read.
enum class SignalKeys {
    as_found,      // as the terminal's settings say: a line entry is broken off as usual
    suspend_only,  // the interrupt and quit keys arrive as bytes (at a question Ctrl-C is
                   // the key with code 3); the suspend key stops the job as usual
};

// Raw input for the lifetime of the object, when standard input is a terminal; the
// dialogue's mode again after.
class RawMode {
  public:
    explicit RawMode(SignalKeys signal_keys) noexcept;
    ~RawMode();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;
};

// Puts the saved settings back if another mode is on. Idempotent and async-signal-safe.
void restore_terminal() noexcept;

// Whether the program has come back from a suspension during a read since last asked (a
// stop by Ctrl-Z, or a stop after which another program had changed the terminal's
// settings): the line is then to be shown again.
bool take_resumed() noexcept;

// Writes bytes to the terminal itself (not to standard output), for echoes, and notes them
// on the terminal's line (see TerminalLine::note).
void write_terminal(std::string_view bytes) noexcept;

// The terminal itself as the output of an echo: its text through write_terminal, its
// control sequences written the same way, the cursor's column noted after them.
TerminalOutput& terminal_output() noexcept;

// How the terminal lays out a line now: its width (TIOCGWINSZ) and whether it can move
// its cursor (TERM set and not dumb).
TerminalLayout terminal_layout() noexcept;

// Notes text that standard output or standard error writes to the terminal.
void note_terminal_output(std::string_view bytes) noexcept;

// The column of the terminal's cursor as far as this program has moved it, counted from
// the start of its line, and the text before it.
std::size_t terminal_column() noexcept;
std::string_view terminal_line_text() noexcept;

// Takes the cursor's line off the screen (see take_line_off).
void take_terminal_line_off() noexcept;

// Ends the program's last line on the terminal itself: a line break when the cursor's line
// shows anything, so that what runs next starts on a line of its own. Async-signal-safe.
void end_terminal_line() noexcept;

}  // namespace attenuator::platform
