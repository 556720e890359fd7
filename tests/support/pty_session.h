// Runs a program on a new pseudo-terminal and shows what it writes through a real terminal
// emulator (libvterm), so a test can read the screen a user would see, cell by cell.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace attenuator::testing {

using namespace std::chrono_literals;

struct PtyOptions {
    std::vector<std::string> argv;
    // Set (or replaced) in the child's environment, on top of this process's environment.
    std::vector<std::pair<std::string, std::string>> environment = {{"TERM", "xterm-256color"},
                                                                    {"LC_ALL", "C"}};
    unsigned short columns = 100;
    unsigned short rows = 60;
    // When set, the child's standard output goes to this file (created or truncated); the
    // terminal stays its standard input and standard error.
    std::optional<std::string> stdout_path;
    // The child starts with SIGINT ignored, as under `nohup`-like launchers.
    bool ignore_sigint = false;
    // Standard descriptors closed before the program starts, as `<&-`, `>&-` or `2>&-` do.
    std::vector<int> closed_descriptors;
    // O_NONBLOCK set on the terminal's open file, which the child's standard input, output
    // and error share, as an earlier program may leave it behind.
    bool nonblocking_terminal = false;
};

struct CursorPosition {
    int row = 0;
    int column = 0;
    bool operator==(const CursorPosition&) const = default;
};

class PtySession {
  public:
    // Starts the program; throws std::runtime_error when the terminal or the process cannot
    // be made. A program that cannot be executed exits with status 127.
    explicit PtySession(PtyOptions options);
    // Kills (SIGKILL) and reaps a child that is still running.
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Writes bytes to the terminal as if typed. Returns false if the terminal is gone.
    bool send(std::string_view bytes);
    // Closes the terminal's other side, as closing a terminal window does: the terminal
    // hangs up. The screen stays as it was.
    void hang_up();
    // The terminal's foreground process group, as the program's side sees it; -1 when it
    // has none.
    pid_t foreground_group() const;

    // Feeds the child's output to the screen until the predicate holds or the timeout
    // passes. The predicate is checked after every piece of output and at least every few
    // milliseconds, so it may also look at things that produce no output (terminal
    // settings, files). Returns whether it held.
    bool wait_for(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = 5s);
    // Waits until the text appears anywhere on the screen.
    bool wait_for(std::string_view text, std::chrono::milliseconds timeout = 5s);
    // Waits until the terminal is in non-canonical input mode, which is how the program
    // reads keys: only then are typed keys seen by it rather than by the line discipline.
    bool wait_for_key_read(std::chrono::milliseconds timeout = 5s);
    // Whether the terminal is in non-canonical input mode now.
    bool reads_keys() const;

    // Waits for the child to end and returns its wait status (nullopt on timeout); the
    // output it left is fed to the screen first.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = 5s);
    // Whether the child is still running (not yet reaped by wait_exit).
    bool running();

    pid_t pid() const { return pid_; }
    // The path of the terminal's slave side, as the child's ttyname gives it.
    const std::string& terminal_name() const { return terminal_name_; }

    // The text of one screen row, trailing blanks removed.
    std::string row(int index) const;
    // All screen rows joined with '\n', trailing blanks of each row removed.
    std::string screen_text() const;
    // The rows that scrolled off the top, oldest first, followed by the screen rows.
    std::vector<std::string> transcript() const;
    CursorPosition cursor() const;
    int bell_count() const { return bells_; }
    int rows() const { return options_.rows; }
    int columns() const { return options_.columns; }

    // The current settings of the terminal, and those it had before the child started.
    termios terminal_settings() const;
    const termios& settings_before_start() const { return settings_before_; }

  private:
    // Reads what is available (waiting at most timeout) into the screen. Returns false once
    // the terminal has hung up (the child and all its descendants closed it).
    bool pump(std::chrono::milliseconds timeout);
    void feed(const char* bytes, std::size_t length);
    friend struct ScreenEvents;

    PtyOptions options_;
    std::string terminal_name_;
    int master_ = -1;
    int pidfd_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool hung_up_ = false;
    int wait_status_ = 0;
    termios settings_before_{};
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int bells_ = 0;
    std::vector<std::string> scrolled_;
};

// Compares the fields of two terminal settings that a program may change; returns a
// description of the first difference, empty when they agree.
std::string settings_difference(const termios& expected, const termios& actual);

}  // namespace attenuator::testing
