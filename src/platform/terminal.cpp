#include "platform/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/ending_signals.h"
#include "platform/retried_calls.h"
#include "platform/terminal_line.h"

namespace attenuator::platform {
namespace {

bool is_terminal = false;
bool can_move = false;
int echo_fd = -1;
TerminalLine line;

// The modes. The dialogue keeps the driver's echo off, and only the echo, from
// terminal_init to the program's end: a key typed while no read waits (during a slow
// hardcopy, say) is then echoed once, by the program when it reads it, as the console did,
// and not a second time by the driver. Canonical lines, the signal keys and Enter's
// translation stay as found, so that a print spooler that asks for a password on the
// terminal while its job runs reads its line as usual (a password prompt turns the echo
// off anyway). A key typed ahead waits in the driver's line until the next read switches
// to raw input, which hands it over.
constexpr sig_atomic_t MODE_FOUND = 0;  // the settings found at start
constexpr sig_atomic_t MODE_DIALOGUE = 1;
constexpr sig_atomic_t MODE_RAW_FOR_LINES = 2;  // raw, the signal keys as found
constexpr sig_atomic_t MODE_RAW_FOR_KEYS = 3;   // raw, the interrupt and quit keys bytes
constexpr int MODE_COUNT = 4;

// The settings of each mode, made from those found (see take_over), and the keys of line
// editing among them. Written by the suspension handlers, read with them blocked.
termios settings[MODE_COUNT]{};
ControlKeys keys{};
// The mode on now. Changed only together with the settings, with handled_signals blocked.
volatile sig_atomic_t mode = MODE_FOUND;
volatile sig_atomic_t resumed = 0;

// The signals whose handlers look at the mode or change it: blocked while it changes and
// during each of those handlers, so that none of them finds the flag and the terminal
// disagreeing.
sigset_t handled_signals;

bool is_raw(sig_atomic_t which) noexcept {
    return which == MODE_RAW_FOR_LINES || which == MODE_RAW_FOR_KEYS;
}

termios raw_from(const termios& found, SignalKeys signal_keys) noexcept {
    termios result = found;
    // Keys arrive one by one and unechoed; Enter arrives as CR; Ctrl-S, Ctrl-Q and Ctrl-V
    // are keys like others. Output processing stays on, so "\n" still reaches the screen
    // as CR LF.
    result.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    if (signal_keys == SignalKeys::suspend_only) {
        // The driver keeps the suspend key, so that Ctrl-Z stops the whole job as the
        // shell expects; the interrupt and quit keys become bytes like others.
        result.c_cc[VINTR] = _POSIX_VDISABLE;
        result.c_cc[VQUIT] = _POSIX_VDISABLE;
    }
    result.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    result.c_cc[VMIN] = 1;
    result.c_cc[VTIME] = 0;
    return result;
}

// Makes every mode's settings from found. Async-signal-safe.
void take_over(const termios& found) noexcept {
    settings[MODE_FOUND] = found;
    settings[MODE_DIALOGUE] = found;
    settings[MODE_DIALOGUE].c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    settings[MODE_RAW_FOR_LINES] = raw_from(found, SignalKeys::as_found);
    settings[MODE_RAW_FOR_KEYS] = raw_from(found, SignalKeys::suspend_only);
    keys.end_of_file = found.c_cc[VEOF];
    keys.erase = found.c_cc[VERASE];
    keys.kill = found.c_cc[VKILL];
    keys.word_erase = found.c_cc[VWERASE];
}

bool same_settings(const termios& a, const termios& b) noexcept {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// TCSANOW: the modes differ in input settings only, which take effect at once either way,
// and a wait for output to drain could hang on a terminal whose output Ctrl-S has stopped.
bool apply(const termios& wanted) noexcept {
    return set_terminal_settings(STDIN_FILENO, TCSANOW, wanted);
}

// Switches to target, and the flag with it, as one step for the handlers; forced, also
// when the flag says target already (the terminal may have been changed behind it).
// Async-signal-safe.
void change_mode(sig_atomic_t target, bool forced = false) noexcept {
    const int errno_saved = errno;
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &handled_signals, &previous);
    if ((forced || mode != target) && apply(settings[target])) {
        mode = target;
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = errno_saved;
}

bool found_at_start(int signal_number, void (*handler)(int)) noexcept {
    struct sigaction current {};
    ::sigaction(signal_number, nullptr, &current);
    return current.sa_handler == handler;
}

void install(int signal_number, void (*handler)(int), int flags) noexcept {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handled_signals;
    action.sa_flags = flags;
    ::sigaction(signal_number, &action, nullptr);
}

void on_terminating_signal(int signal_number) {
    restore_terminal();
    take_default_course(signal_number);
}

// Not restarted: the read that waits returns, so that line entry can show its line again.
void on_suspend(int) {
    const int errno_saved = errno;
    const sig_atomic_t was = mode;
    restore_terminal();
    take_default_course(SIGTSTP);  // stops here until SIGCONT
    install(SIGTSTP, on_suspend, 0);
    if (was != MODE_FOUND) {
        // The settings may have been changed (stty) while the program was stopped.
        termios found{};
        if (::tcgetattr(STDIN_FILENO, &found) == 0) {
            take_over(found);
        }
        change_mode(was, true);
        if (is_raw(was)) {
            resumed = 1;
        }
    }
    errno = errno_saved;
}

// After a stop that could not be caught (SIGSTOP) the mode is taken again. When another
// program had the terminal meanwhile (a shell puts its own settings back when a job
// stops), its settings are the user's now, and a read that waits shows its line again,
// since the screen will have changed too. Nothing while another process group holds the
// terminal (the print spooler, lent it while it runs): its settings are its own, and a
// change from the background would stop the program. Not restarted, for that read's sake.
void on_continue(int) {
    const int errno_saved = errno;
    const sig_atomic_t now_on = mode;
    if (now_on != MODE_FOUND && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp()) {
        termios found{};
        if (::tcgetattr(STDIN_FILENO, &found) == 0 && !same_settings(found, settings[now_on])) {
            take_over(found);
            if (is_raw(now_on)) {
                resumed = 1;
            }
        }
        change_mode(now_on, true);
    }
    errno = errno_saved;
}

int open_echo_terminal() noexcept {
    const char* name = ::ttyname(STDIN_FILENO);
    if (name != nullptr) {
        const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            return fd;
        }
    }
    const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY ? STDIN_FILENO : -1;
}

// What the echo cannot write is lost: nothing better can be done with it.
void write_echo(std::string_view bytes) noexcept {
    write_all(echo_fd, bytes);
}

// Writes a control sequence to the terminal itself, after which the cursor stands behind
// column characters of its line.
void write_terminal_control(std::string_view bytes, std::size_t column) noexcept {
    if (echo_fd < 0) {
        return;
    }
    write_echo(bytes);
    line.moved(column);
}

class TerminalItself final : public TerminalOutput {
  public:
    void text(std::string_view bytes) override { write_terminal(bytes); }
    void control(std::string_view bytes, std::size_t column) override {
        write_terminal_control(bytes, column);
    }
};

TerminalItself terminal_itself;

}  // namespace

void terminal_init() noexcept {
    termios found{};
    if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &found) != 0) {
        return;
    }
    is_terminal = true;
    take_over(found);
    echo_fd = open_echo_terminal();
    const char* term = std::getenv("TERM");
    can_move = term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;

    handled_signals = terminating_signal_set();
    sigaddset(&handled_signals, SIGTSTP);
    sigaddset(&handled_signals, SIGCONT);

    // The terminating signals restore the terminal before their default course; so do the
    // program's faults, left alone when someone else (a sanitizer) handles them at start.
    for (const int signal_number : TERMINATING_SIGNALS) {
        if (!found_at_start(signal_number, SIG_IGN)) {
            install(signal_number, on_terminating_signal, SA_RESTART);
        }
    }
    for (const int signal_number : FAULT_SIGNALS) {
        if (found_at_start(signal_number, SIG_DFL)) {
            install(signal_number, on_terminating_signal, 0);
        }
    }
    if (!found_at_start(SIGTSTP, SIG_IGN)) {
        install(SIGTSTP, on_suspend, 0);
    }
    install(SIGCONT, on_continue, 0);
    change_mode(MODE_DIALOGUE);
}

bool input_is_terminal() noexcept {
    return is_terminal;
}

ControlKeys control_keys() noexcept {
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &handled_signals, &previous);
    const ControlKeys now = keys;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return now;
}

RawMode::RawMode(SignalKeys signal_keys) noexcept {
    if (is_terminal) {
        change_mode(signal_keys == SignalKeys::suspend_only ? MODE_RAW_FOR_KEYS
                                                            : MODE_RAW_FOR_LINES);
    }
}

RawMode::~RawMode() {
    if (is_terminal) {
        change_mode(MODE_DIALOGUE);
        // A suspension at the very end of this read is no news for the next one: what the
        // program writes now goes on below the shell's lines, with nothing to show again.
        resumed = 0;
    }
}

void restore_terminal() noexcept {
    change_mode(MODE_FOUND);
}

bool take_resumed() noexcept {
    const bool was = resumed != 0;
    resumed = 0;
    return was;
}

void note_terminal_output(std::string_view bytes) noexcept {
    line.note(bytes);
}

void write_terminal(std::string_view bytes) noexcept {
    if (echo_fd < 0) {
        return;
    }
    line.note(bytes);
    write_echo(bytes);
}

TerminalLayout terminal_layout() noexcept {
    TerminalLayout layout;
    layout.can_move = can_move;
    winsize size{};
    if (::ioctl(echo_fd >= 0 ? echo_fd : STDIN_FILENO, TIOCGWINSZ, &size) == 0) {
        layout.columns = size.ws_col;
    }
    return layout;
}

std::size_t terminal_column() noexcept {
    return line.column();
}

std::string_view terminal_line_text() noexcept {
    return line.text();
}

TerminalOutput& terminal_output() noexcept {
    return terminal_itself;
}

void take_terminal_line_off() noexcept {
    if (echo_fd >= 0) {
        take_line_off(terminal_output(), line.column(), line.returned_from(), terminal_layout());
    }
}

void end_terminal_line() noexcept {
    if (echo_fd >= 0 && line.holds_text()) {
        write_terminal("\n");
    }
}

}  // namespace attenuator::platform
