#include "platform/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace attenuator::platform {
namespace {

bool is_terminal = false;
bool can_erase = false;
int echo_fd = -1;
termios saved{};
// Raw input as line entry and as the questions want it (see SignalKeys).
termios raw_for_lines{};
termios raw_for_keys{};
ControlKeys keys{};

constexpr sig_atomic_t NOT_RAW = 0;
constexpr sig_atomic_t RAW_FOR_LINES = 1;
constexpr sig_atomic_t RAW_FOR_KEYS = 2;
// Which raw settings are on. Set before they are switched on and cleared only after the
// saved settings are back, so that a signal in between restores rather than misses.
volatile sig_atomic_t raw_active = NOT_RAW;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t column = 0;

// Signals whose default action ends the program and that a user or the system may send
// while a read waits; the program's own faults are left to their default handling.
constexpr int TERMINATING_SIGNALS[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                       SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

termios raw_from(const termios& settings, SignalKeys signal_keys) noexcept {
    termios result = settings;
    // Keys arrive one by one and unechoed; Enter arrives as CR; Ctrl-S, Ctrl-Q and Ctrl-V
    // are keys like others. Output processing stays on, so "\n" still reaches the screen
    // as CR LF.
    result.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    if (signal_keys == SignalKeys::as_bytes) {
        result.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    }
    result.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    result.c_cc[VMIN] = 1;
    result.c_cc[VTIME] = 0;
    return result;
}

void set_raw(sig_atomic_t which) noexcept {
    raw_active = which;
    if (::tcsetattr(STDIN_FILENO, TCSADRAIN,
                    which == RAW_FOR_KEYS ? &raw_for_keys : &raw_for_lines) != 0) {
        raw_active = NOT_RAW;
    }
}

bool was_ignored(int signal_number) noexcept {
    struct sigaction current {};
    ::sigaction(signal_number, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

void install(int signal_number, void (*handler)(int), int flags) noexcept {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal_number, &action, nullptr);
}

// Takes the default course of signal_number at once.
void die_of(int signal_number) noexcept {
    ::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    ::raise(signal_number);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

void on_terminating_signal(int signal_number) {
    restore_terminal();
    die_of(signal_number);
}

// Not restarted: the read that waits returns, so that line entry can show its text again.
void on_suspend(int) {
    const int errno_saved = errno;
    const sig_atomic_t was_raw = raw_active;
    restore_terminal();
    die_of(SIGTSTP);  // stops here until SIGCONT
    install(SIGTSTP, on_suspend, 0);
    if (is_terminal) {
        // The settings may have been changed (stty) while the program was stopped.
        ::tcgetattr(STDIN_FILENO, &saved);
        raw_for_lines = raw_from(saved, SignalKeys::as_found);
        raw_for_keys = raw_from(saved, SignalKeys::as_bytes);
    }
    if (was_raw != NOT_RAW) {
        set_raw(was_raw);
        resumed = 1;
    }
    errno = errno_saved;
}

// After a stop that could not be caught (SIGSTOP), the raw input is taken again.
void on_continue(int) {
    const int errno_saved = errno;
    if (raw_active != NOT_RAW) {
        set_raw(raw_active);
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

}  // namespace

void terminal_init() noexcept {
    if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &saved) != 0) {
        return;
    }
    is_terminal = true;
    raw_for_lines = raw_from(saved, SignalKeys::as_found);
    raw_for_keys = raw_from(saved, SignalKeys::as_bytes);
    keys.end_of_file = saved.c_cc[VEOF];
    keys.erase = saved.c_cc[VERASE];
    echo_fd = open_echo_terminal();
    const char* term = std::getenv("TERM");
    can_erase = term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;

    for (const int signal_number : TERMINATING_SIGNALS) {
        if (!was_ignored(signal_number)) {
            install(signal_number, on_terminating_signal, SA_RESTART);
        }
    }
    if (!was_ignored(SIGTSTP)) {
        install(SIGTSTP, on_suspend, 0);
    }
    install(SIGCONT, on_continue, SA_RESTART);
}

bool input_is_terminal() noexcept {
    return is_terminal;
}

ControlKeys control_keys() noexcept {
    return keys;
}

RawMode::RawMode(SignalKeys signal_keys) noexcept {
    if (is_terminal) {
        set_raw(signal_keys == SignalKeys::as_bytes ? RAW_FOR_KEYS : RAW_FOR_LINES);
    }
}

RawMode::~RawMode() {
    restore_terminal();
}

void restore_terminal() noexcept {
    if (raw_active != NOT_RAW) {
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
        raw_active = NOT_RAW;
    }
}

bool take_resumed() noexcept {
    const bool was = resumed != 0;
    resumed = 0;
    return was;
}

void note_terminal_output(std::string_view bytes) noexcept {
    int at = column;
    for (const char c : bytes) {
        switch (c) {
            case '\r':
            case '\n':
                at = 0;
                break;
            case '\b':
                at = at > 0 ? at - 1 : 0;
                break;
            case '\t':
                at = (at / 8 + 1) * 8;
                break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
                    ++at;
                }
        }
    }
    column = at;
}

void write_terminal(std::string_view bytes) noexcept {
    if (echo_fd < 0) {
        return;
    }
    note_terminal_output(bytes);
    while (!bytes.empty()) {
        const ssize_t written = ::write(echo_fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void erase_to_end_of_line() noexcept {
    if (can_erase && echo_fd >= 0) {
        constexpr char ERASE_LINE_END[] = "\x1b[K";
        [[maybe_unused]] const ssize_t ignored = ::write(echo_fd, ERASE_LINE_END, 3);
    }
}

int terminal_column() noexcept {
    return column;
}

}  // namespace attenuator::platform
