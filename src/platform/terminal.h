// The terminal behind standard input: the only code that knows about termios.
//
// terminal_init decides once whether standard input is a terminal. Raw input (no
// canonical lines, no system echo, no signal keys) is switched on only while a read waits,
// through RawMode, and the settings found are always put back: when the read ends, at
// exit, on SIGINT, SIGTERM, SIGHUP and SIGQUIT (then the signal takes its default course),
// around a suspension by Ctrl-Z (raw input is taken again on SIGCONT), and from the
// floating-point fault handler through restore_terminal.
#pragma once

#include <string_view>

namespace attenuator::platform {

// The keys the terminal's settings give to the line discipline's special functions.
struct ControlKeys {
    unsigned char interrupt = 3;    // Ctrl-C
    unsigned char quit = 28;        // Ctrl-backslash
    unsigned char suspend = 26;     // Ctrl-Z
    unsigned char end_of_file = 4;  // Ctrl-D
    unsigned char erase = 127;      // DEL
};

// Looks at standard input once: saves the terminal settings, finds the terminal to echo
// on, records the signal dispositions in force at start and installs the restoring
// handlers. Harmless when standard input is not a terminal.
void terminal_init() noexcept;

bool input_is_terminal() noexcept;

// Whether the terminal understands "erase to end of line" (not a dumb terminal).
bool terminal_can_erase() noexcept;

ControlKeys control_keys() noexcept;

// Raw input for the lifetime of the object, when standard input is a terminal.
class RawMode {
  public:
    RawMode() noexcept;
    ~RawMode();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;
};

// Puts the saved settings back if raw input is on. Idempotent and async-signal-safe.
void restore_terminal() noexcept;

// Writes bytes to the terminal itself (not to standard output), for echoes.
void write_terminal(std::string_view bytes) noexcept;

// Erases from the cursor to the end of the line, on terminals that can.
void erase_to_end_of_line() noexcept;

// Keeps the cursor column of the terminal up to date for text that standard output
// writes to it.
void note_terminal_output(std::string_view bytes) noexcept;

// The column of the terminal's cursor as far as this program has moved it.
int terminal_column() noexcept;

// The break and suspend keys typed during a line entry: each acts as its signal would
// have acted with the settings found at start (an ignored signal ignores its key).
void deliver_interrupt() noexcept;
void deliver_quit() noexcept;
void deliver_suspend() noexcept;

}  // namespace attenuator::platform
