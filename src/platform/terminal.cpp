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
termios raw{};
ControlKeys keys{};
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t column = 0;

// Dispositions found at start: an ignored signal stays ignored, and its key with it.
bool interrupt_ignored = false;
bool quit_ignored = false;
bool suspend_ignored = false;

constexpr int TERMINATING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

termios raw_from(const termios& settings) noexcept {
    termios result = settings;
    // Keys arrive one by one and unechoed; Ctrl-C, Ctrl-Z and Enter arrive as bytes (CR);
    // output processing stays on, so "\n" still reaches the screen as CR LF.
    result.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    result.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    result.c_cc[VMIN] = 1;
    result.c_cc[VTIME] = 0;
    return result;
}

void set_raw() noexcept {
    if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0) {
        raw_active = 1;
    }
}

bool was_ignored(int signal_number) noexcept {
    struct sigaction current {};
    ::sigaction(signal_number, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

void install(int signal_number, void (*handler)(int)) noexcept {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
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

void on_suspend(int) {
    const int errno_saved = errno;
    const bool resume_raw = raw_active != 0;
    restore_terminal();
    die_of(SIGTSTP);  // stops here until SIGCONT
    install(SIGTSTP, on_suspend);
    if (resume_raw && is_terminal) {
        // The settings may have been changed while the program was stopped.
        ::tcgetattr(STDIN_FILENO, &saved);
        raw = raw_from(saved);
        set_raw();
    }
    errno = errno_saved;
}

void on_continue(int) {
    const int errno_saved = errno;
    if (raw_active != 0) {
        set_raw();  // stopped by a signal that could not be caught: take raw input again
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
    interrupt_ignored = was_ignored(SIGINT);
    quit_ignored = was_ignored(SIGQUIT);
    suspend_ignored = was_ignored(SIGTSTP);
    if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &saved) != 0) {
        return;
    }
    is_terminal = true;
    raw = raw_from(saved);
    keys.interrupt = saved.c_cc[VINTR];
    keys.quit = saved.c_cc[VQUIT];
    keys.suspend = saved.c_cc[VSUSP];
    keys.end_of_file = saved.c_cc[VEOF];
    keys.erase = saved.c_cc[VERASE];
    echo_fd = open_echo_terminal();
    const char* term = std::getenv("TERM");
    can_erase = term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;

    for (const int signal_number : TERMINATING_SIGNALS) {
        if (!was_ignored(signal_number)) {
            install(signal_number, on_terminating_signal);
        }
    }
    if (!suspend_ignored) {
        install(SIGTSTP, on_suspend);
    }
    install(SIGCONT, on_continue);
}

bool input_is_terminal() noexcept {
    return is_terminal;
}

bool terminal_can_erase() noexcept {
    return can_erase;
}

ControlKeys control_keys() noexcept {
    return keys;
}

RawMode::RawMode() noexcept {
    if (is_terminal) {
        set_raw();
    }
}

RawMode::~RawMode() {
    restore_terminal();
}

void restore_terminal() noexcept {
    if (raw_active != 0) {
        raw_active = 0;
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
    }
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

void deliver_interrupt() noexcept {
    if (!interrupt_ignored) {
        ::raise(SIGINT);
    }
}

void deliver_quit() noexcept {
    if (!quit_ignored) {
        ::raise(SIGQUIT);
    }
}

void deliver_suspend() noexcept {
    if (!suspend_ignored) {
        ::raise(SIGTSTP);
    }
}

}  // namespace attenuator::platform
