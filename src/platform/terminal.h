// The terminal behind standard input: the only code that knows about termios.
//
// terminal_init decides once whether standard input is a terminal. Raw input (no canonical
// lines, no system echo) is switched on only while a read waits, through RawMode, and the
// settings found are always put back: when the read ends, at exit, when a signal ends the
// program (then the signal takes its default course), around a suspension by Ctrl-Z (raw
// input is taken again when the program continues), and from the floating-point fault
// handler through restore_terminal.
#pragma once

#include <string_view>

namespace attenuator::platform {

// The keys the terminal's settings give to line editing.
struct ControlKeys {
    unsigned char end_of_file = 4;  // Ctrl-D
    unsigned char erase = 127;      // DEL
};

// Looks at standard input once: saves the terminal settings, finds the terminal to echo
// on, and installs the restoring signal handlers (none for a signal ignored at start).
// Harmless when standard input is not a terminal.
void terminal_init() noexcept;

bool input_is_terminal() noexcept;

ControlKeys control_keys() noexcept;

// What the interrupt, quit and suspend keys do during a read.
enum class SignalKeys {
    as_found,  // as the terminal's settings say: a line entry is broken off as usual
    as_bytes,  // they arrive as bytes: at a question Ctrl-C is the key with code 3
};

// Raw input for the lifetime of the object, when standard input is a terminal.
class RawMode {
  public:
    explicit RawMode(SignalKeys signal_keys) noexcept;
    ~RawMode();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;
};

// Puts the saved settings back if raw input is on. Idempotent and async-signal-safe.
void restore_terminal() noexcept;

// Whether the program has come back from a suspension during a read since last asked.
bool take_resumed() noexcept;

// Writes bytes to the terminal itself (not to standard output), for echoes.
void write_terminal(std::string_view bytes) noexcept;

// Erases from the cursor to the end of the line, on terminals that can (TERM set and not
// dumb); writes nothing on others.
void erase_to_end_of_line() noexcept;

// Keeps the cursor column of the terminal up to date for text that standard output
// writes to it.
void note_terminal_output(std::string_view bytes) noexcept;

// The column of the terminal's cursor as far as this program has moved it.
int terminal_column() noexcept;

}  // namespace attenuator::platform
