/*
 * Starts a child with a new pseudo-terminal as its controlling terminal and replays what it writes
 * into libvterm. Output moves only while a wait runs: wait_for and wait_exit call pump, which
 * reads the master side and feeds the emulator, whose callbacks count bells and save scrolled
 * lines. The methods that read the screen therefore show what has been pumped so far, not what the
 * child has written since. The end of the terminal (hung_up_) and the end of the child (reaped_)
 * are tracked apart, because either can come first.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "child_command.h"

namespace attenuator::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Predicates that watch something other than the output are looked at this often.
constexpr std::chrono::milliseconds RECHECK_INTERVAL{2};

std::runtime_error system_error(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Rounds up, so 0.4 ms left gives 1 and 0 means the deadline has been reached; callers take 0 as
// the timeout. Negative values are cut to 0 because poll would take them as waiting without end.
int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Encodes one code point as one to four bytes, the lead byte carrying the highest bits and each
// later byte six more. For example 0x20AC takes the third branch and gives E2 82 AC.
void append_utf8(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A cell nothing was written to becomes a space, so text after a gap keeps its distance. A cell
// may hold several code points, such as a letter with combining marks.
std::string cell_text(const VTermScreenCell& cell) {
    if (cell.chars[0] == 0) {
        return " ";
    }
    std::string text;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        append_utf8(text, cell.chars[i]);
    }
    return text;
}

std::string trim_right(std::string text) {
    // For a string of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so everything
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

// libvterm takes plain function pointers and hands back a user pointer, here the session; being a
// friend lets these functions reach its private fields. Returning 1 tells libvterm that the event
// was handled.
struct ScreenEvents {
    static int bell(void* user) {
        ++static_cast<PtySession*>(user)->bells_;
        return 1;
    }
    static int push_line(int columns, const VTermScreenCell* cells, void* user) {
        std::string text;
        for (int column = 0; column < columns; ++column) {
            text += cell_text(cells[column]);
        }
        static_cast<PtySession*>(user)->scrolled_.push_back(trim_right(std::move(text)));
        return 1;
    }
};

PtySession::PtySession(PtyOptions options) : options_(std::move(options)) {
    if (options_.argv.empty()) {
        throw std::invalid_argument("PtySession needs a program to run");
    }
    // The child's terminal and the emulator below get the same size. If they differed, the program
    // would lay out its output for another screen than the one the tests read.
    winsize size{};
    size.ws_row = options_.rows;
    size.ws_col = options_.columns;
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
        throw system_error("openpty");
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::tcgetattr(slave, &settings_before_);
    if (const char* name = ::ttyname(slave)) {
        terminal_name_ = name;
    }

    int output = -1;
    if (options_.stdout_path) {
        output =
            ::open(options_.stdout_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (output < 0) {
            ::close(slave);
            ::close(master_);
            throw system_error("open " + *options_.stdout_path);
        }
    }

    // Everything the child needs is made before fork: after it only exec-safe calls.
    ChildCommand command(options_.argv, options_.environment);

    pid_ = ::fork();
    // The destructor does not run when the constructor throws, so the descriptors are closed here
    // by hand.
    if (pid_ < 0) {
        ::close(slave);
        ::close(master_);
        if (output >= 0) {
            ::close(output);
        }
        throw system_error("fork");
    }
    // setsid comes first because only a session leader can take a controlling terminal. With it,
    // typed control characters such as Ctrl-C become signals for the child, and a hang-up reaches
    // it.
    if (pid_ == 0) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        if (options_.nonblocking_terminal) {
            ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
        }
        ::dup2(slave, STDIN_FILENO);
        ::dup2(output >= 0 ? output : slave, STDOUT_FILENO);
        ::dup2(slave, STDERR_FILENO);
        // If the slave itself has one of the numbers 0 to 2, closing it would take away a standard
        // descriptor just set up.
        if (slave > STDERR_FILENO) {
            ::close(slave);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal_number : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP}) {
            ::signal(signal_number, SIG_DFL);
        }
        // This has to follow the loop above, which would set SIGINT back to its default. An
        // ignored signal stays ignored across exec.
        if (options_.ignore_sigint) {
            ::signal(SIGINT, SIG_IGN);
        }
        // Done after the dup2 calls, which would otherwise open these descriptors again.
        for (const int fd : options_.closed_descriptors) {
            ::close(fd);
        }
        command.exec();
    }
    ::close(slave);
    if (output >= 0) {
        ::close(output);
    }
    // A descriptor that becomes readable when the child ends lets one poll() wait for
    // output and the end together.
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd_ < 0) {
        // Built before the calls below can change errno.
        const auto error = system_error("pidfd_open");
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(master_);
        throw error;
    }

    vterm_ = vterm_new(options_.rows, options_.columns);
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    // Static because libvterm keeps the pointer to this table and uses it after the constructor
    // has returned.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks result{};
        result.bell = &ScreenEvents::bell;
        result.sb_pushline = &ScreenEvents::push_line;
        return result;
    }();
    // The emulator holds on to this address, so the session must stay where it is; its deleted
    // copy operations see to that.
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
    // A reaped child's pid may already belong to another process, so it must not be signalled.
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (pidfd_ >= 0) {
        ::close(pidfd_);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
    if (vterm_ != nullptr) {
        vterm_free(vterm_);
    }
}

// A write may take just part of the bytes, so the rest is tried again. Nothing is read here: the
// effect on the screen shows after a later wait. After hang_up the descriptor is -1 and the write
// fails, which gives false.
bool PtySession::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(master_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void PtySession::hang_up() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    // From here on pump returns at once and wait_exit watches just the pidfd. Output not yet
    // pumped is lost.
    hung_up_ = true;
}

pid_t PtySession::foreground_group() const {
    return master_ >= 0 ? ::tcgetpgrp(master_) : -1;
}

void PtySession::feed(const char* bytes, std::size_t length) {
    vterm_input_write(vterm_, bytes, length);
}

// True means that the terminal is still open, not that something arrived: a timeout or an
// interrupted call returns true as well. The end can be seen because the constructor closed this
// process's copy of the slave side.
bool PtySession::pump(std::chrono::milliseconds timeout) {
    if (hung_up_) {
        return false;
    }
    pollfd watch{master_, POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(timeout.count()));
    if (ready <= 0) {
        return true;
    }
    char buffer[4096];
    // One read per call, at most 4096 bytes, so that wait_for can check its predicate between
    // pieces and catch a screen that is soon overwritten.
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got > 0) {
        feed(buffer, static_cast<std::size_t>(got));
        return true;
    }
    if (got < 0 && errno == EINTR) {
        return true;
    }
    // EIO (or end of file): every holder of the terminal's other side has closed it.
    hung_up_ = true;
    return false;
}

bool PtySession::wait_for(const std::function<bool()>& predicate,
                          std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The predicate comes before the deadline, so even a timeout of 0 checks it once.
    while (!predicate()) {
        const int left = milliseconds_until(deadline);
        if (left == 0) {
            return false;
        }
        // After a hang-up no more output can come, so the predicate gets one last look and the
        // wait ends without using up the timeout.
        if (!pump(std::min(std::chrono::milliseconds(left), RECHECK_INTERVAL)) && !predicate()) {
            return false;
        }
    }
    return true;
}

bool PtySession::wait_for(std::string_view text, std::chrono::milliseconds timeout) {
    // Rows are joined with newlines and lose their trailing blanks, so text that wraps onto the
    // next row is not found, nor is text that has scrolled off.
    return wait_for([&] { return screen_text().find(text) != std::string::npos; }, timeout);
}

bool PtySession::wait_for_key_read(std::chrono::milliseconds timeout) {
    return wait_for([&] { return reads_keys(); }, timeout);
}

bool PtySession::reads_keys() const {
    return (terminal_settings().c_lflag & ICANON) == 0;
}

// Output is read while waiting, since a child blocked on a full terminal buffer would never end.
// After a timeout the session stays usable, and a later call can wait again; once the child is
// reaped, further calls return the same status.
std::optional<int> PtySession::wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!reaped_) {
        const int left = milliseconds_until(deadline);
        if (left == 0) {
            return std::nullopt;
        }
        // A hung-up master would be reported at once every time and make this loop spin, so it is
        // passed as -1, which poll ignores.
        pollfd watch[2] = {{hung_up_ ? -1 : master_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
        if (::poll(watch, 2, left) < 0 && errno != EINTR) {
            throw system_error("poll");
        }
        if (watch[0].revents != 0) {
            pump(0ms);
        }
        if (watch[1].revents != 0 && ::waitpid(pid_, &wait_status_, WNOHANG) == pid_) {
            reaped_ = true;
        }
    }
    // What the child wrote just before it ended may still be on its way to the master.
    while (pump(std::chrono::milliseconds(milliseconds_until(deadline)))) {
        // A descendant that keeps the terminal open would hold this loop, so it stops at the
        // deadline; the status is still returned, as the child itself has ended.
        if (milliseconds_until(deadline) == 0) {
            break;
        }
    }
    return wait_status_;
}

// This may reap the child itself. The status is kept in wait_status_, so a later wait_exit skips
// its waiting loop and returns it.
bool PtySession::running() {
    if (!reaped_ && ::waitpid(pid_, &wait_status_, WNOHANG) == pid_) {
        reaped_ = true;
    }
    return !reaped_;
}

std::string PtySession::row(int index) const {
    std::string text;
    for (int column = 0; column < options_.columns; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{index, column}, &cell);
        text += cell_text(cell);
    }
    return trim_right(std::move(text));
}

std::string PtySession::screen_text() const {
    std::string text;
    for (int index = 0; index < options_.rows; ++index) {
        if (index > 0) {
            text += '\n';
        }
        text += row(index);
    }
    return text;
}

// Blank screen rows are kept, so the screen's first row is at the index equal to the number of
// scrolled lines: 3 scrolled lines and 60 rows give 63 entries, with row 0 at index 3.
std::vector<std::string> PtySession::transcript() const {
    std::vector<std::string> lines = scrolled_;
    for (int index = 0; index < options_.rows; ++index) {
        lines.push_back(row(index));
    }
    return lines;
}

CursorPosition PtySession::cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return {position.row, position.col};
}

termios PtySession::terminal_settings() const {
    // On Linux the settings asked of the master are those of the terminal's slave side.
    termios settings{};
    // Fails after hang_up, when master_ is -1; reads_keys and wait_for_key_read pass the exception
    // on.
    if (::tcgetattr(master_, &settings) != 0) {
        throw system_error("tcgetattr");
    }
    return settings;
}

std::string settings_difference(const termios& expected, const termios& actual) {
    std::ostringstream difference;
    auto compare = [&](const char* name, tcflag_t want, tcflag_t have) {
        // tellp() is 0 until something is written, so just the first difference is reported. Flags
        // are printed in octal: 8 appears as 010.
        if (difference.tellp() == 0 && want != have) {
            difference << name << ": expected 0" << std::oct << want << ", found 0" << have;
        }
    };
    compare("c_iflag", expected.c_iflag, actual.c_iflag);
    compare("c_oflag", expected.c_oflag, actual.c_oflag);
    compare("c_lflag", expected.c_lflag, actual.c_lflag);
    compare("c_cflag", expected.c_cflag, actual.c_cflag);
    // Reached with an empty stream only, so std::oct has not been applied and the numbers below
    // come out in decimal. The int conversion prints a control character's code and not the
    // character.
    for (std::size_t index = 0; index < NCCS && difference.tellp() == 0; ++index) {
        if (expected.c_cc[index] != actual.c_cc[index]) {
            difference << "c_cc[" << index << "]: expected " << int{expected.c_cc[index]}
                       << ", found " << int{actual.c_cc[index]};
        }
    }
    return difference.str();
}

}  // namespace attenuator::testing
