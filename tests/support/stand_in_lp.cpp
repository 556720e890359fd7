/*
 * Puts a shell script named lp into a temporary directory of its own and reads back what that
 * script leaves there. The program under test finds it through search_path; the script notes its
 * start and its pid, then acts out the chosen behaviour, and the accessors read the files it
 * wrote, which are missing until it gets that far. The destructor kills what still runs before it
 * removes the directory, since the pids are stored inside. The other helpers swap PATH or a
 * descriptor for a scope and watch processes and descriptors for leftovers.
 */
#include "stand_in_lp.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "process_state.h"

namespace attenuator::testing {
namespace {

std::string make_temporary_directory() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp writes the final name over the X characters in place, so it needs this modifiable
    // string. An empty TMPDIR counts as unset.
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/attenuator-lp-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    return pattern;
}

// The shell script body for each behaviour; D is the script's own directory.
std::string script_body(LpBehaviour behaviour) {
    switch (behaviour) {
        case LpBehaviour::records:
            // The links of descriptors 1 and 2 are read before the braces, inside which standard
            // output is already the state file. $$ remains the script's pid within $( ), where the
            // subshell's own output is a pipe. The parent's output is copied before the job is
            // read, and only if it is a regular file. Arguments and state are overwritten at each
            // start, while jobs are appended.
            return "printf '%s\\n' \"$@\" > \"$D/arguments\"\n"
                   "out=$(readlink /proc/$$/fd/1)\n"
                   "err=$(readlink /proc/$$/fd/2)\n"
                   "{\n"
                   "  printf 'stdout:\\t%s\\nstderr:\\t%s\\n' \"$out\" \"$err\"\n"
                   "  grep -E '^Sig(Blk|Ign):' /proc/self/status\n"
                   "  printf 'fds:\\t%s\\n' \"$(ls /proc/self/fd | tr '\\n' ' ')\"\n"
                   "  printf 'LPDEST:\\t%s\\n' \"${LPDEST-(unset)}\"\n"
                   "  printf 'PRINTER:\\t%s\\n' \"${PRINTER-(unset)}\"\n"
                   "} > \"$D/state\"\n"
                   "if [ -f /proc/$PPID/fd/1 ]; then cat /proc/$PPID/fd/1 > \"$D/output\"; fi\n"
                   "exec cat >> \"$D/job\"\n";
        case LpBehaviour::exits_unread:
            return "exit 0\n";
        // Reading to the end first lets the sender deliver the whole job, so the exit status is
        // the only sign of failure; fails_unread leaves the input untouched.
        case LpBehaviour::reads_then_fails:
            return "cat >> \"$D/job\"\nexit 1\n";
        case LpBehaviour::fails_unread:
            return "exit 1\n";
        // The shell kills itself, so its parent sees a death by signal rather than an exit status.
        case LpBehaviour::reads_then_killed:
            return "cat >> \"$D/job\"\nkill -KILL $$\n";
        case LpBehaviour::hangs:
            // exec, so that stopping lp leaves no descendant holding our output open.
            return "exec sleep 3600\n";
        case LpBehaviour::hangs_with_child:
            // Nothing but builtins after the sleep's start: bash that waits for a command
            // of its own when Ctrl-C comes lives on if that command does.
            return "sleep 3600 &\n"
                   "echo $! > \"$D/child\"\n"
                   "wait\n";
        // An ignored signal stays ignored across exec, so sleep does not react to SIGTERM either.
        case LpBehaviour::ignores_sigterm:
            return "trap '' TERM\nexec sleep 3600\n";
        case LpBehaviour::complains:
            return "echo 'lp: Error - No default destination.' >&2\n"
                   "echo 'a second line' >&2\n"
                   "exit 1\n";
        case LpBehaviour::asks_on_terminal:
            // As getpass does: the prompt and the answer on the terminal itself, its echo off
            // for the answer and its settings put back after.
            return "printf 'Password for lp? ' > /dev/tty\n"
                   "settings=$(stty -g < /dev/tty)\n"
                   "stty -echo < /dev/tty\n"
                   "IFS= read -r answer < /dev/tty\n"
                   "stty \"$settings\" < /dev/tty\n"
                   "printf '\\n' > /dev/tty\n"
                   "printf '%s' \"$answer\" > \"$D/answer\"\n"
                   "exec cat >> \"$D/job\"\n";
        // The body is just filler here: the file's mode or its interpreter line keeps the script
        // from starting.
        case LpBehaviour::not_executable:
        case LpBehaviour::cannot_start:
            return "exit 0\n";
    }
    return {};
}

}  // namespace

StandInLp::StandInLp(LpBehaviour behaviour) : directory_(make_temporary_directory()) {
    // The two failures to start differ: cannot_start has an executable file whose interpreter does
    // not exist, not_executable a valid script without the execute bits.
    write_lp(behaviour == LpBehaviour::cannot_start ? "#!/nonexistent/interpreter" : "#!/bin/bash",
             script_body(behaviour), behaviour == LpBehaviour::not_executable ? 0644 : 0755);
}

// The script runs after the lines that write_lp puts first, so it can use $D, and its start and
// pid are recorded as well.
StandInLp::StandInLp(std::string_view script) : directory_(make_temporary_directory()) {
    write_lp("#!/bin/bash", std::string(script) + "\n", 0755);
}

void StandInLp::write_lp(std::string_view interpreter, const std::string& body, int mode) {
    const std::string lp = directory_ + "/lp";
    std::ofstream script(lp, std::ios::binary);
    // bash, unlike dash, hands its start-up signal mask on to the commands it runs, so
    // that grep can report the mask lp was started with. Each pid is written by echo, a
    // builtin, in one write: a file read early is empty, never half-written.
    script << interpreter << "\n"
           << "D='" << directory_ << "'\n"
           << "echo started >> \"$D/starts\"\n"
           << "echo $$ > \"$D/pid\"\n"
           << body;
    // Closing flushes the text, so the check below also catches a late write error. It also has to
    // happen before lp is run, as a file still open for writing can be refused with ETXTBSY.
    script.close();
    if (!script) {
        throw std::runtime_error("cannot write " + lp);
    }
    ::chmod(lp.c_str(), static_cast<mode_t>(mode));
    has_lp_ = true;
}

StandInLp::StandInLp() : directory_(make_temporary_directory()) {}

StandInLp::~StandInLp() {
    // A failed test leaves nothing running either.
    for (const pid_t started : {pid(), child()}) {
        // The accessors give -1 when no pid was recorded, and kill with -1 would signal every
        // process the test may reach.
        if (started > 0 && !has_ended(started)) {
            ::kill(started, SIGKILL);
        }
    }
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::string StandInLp::search_path() const {
    // Without an lp the directory stands alone, so that one installed on the system is not found
    // instead.
    if (!has_lp_) {
        return directory_;
    }
    const char* path = std::getenv("PATH");
    // The directory comes first to win over a real lp; the rest stays because the script itself
    // needs commands such as grep and cat.
    return directory_ + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

// A file that does not exist gives an empty string, the same as an empty file; pid and child rely
// on this to tell that nothing is recorded yet.
std::string StandInLp::read_file(std::string_view name) const {
    std::ifstream file(directory_ + "/" + std::string(name), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string StandInLp::job() const {
    return read_file("job");
}

std::string StandInLp::arguments() const {
    return read_file("arguments");
}

std::string StandInLp::recorded(std::string_view name) const {
    std::istringstream state(read_file("state"));
    // The colon and tab match both the script's own lines and those grep copies from
    // /proc/self/status. A line "LPDEST:\toffice" gives "office" for LPDEST.
    const std::string prefix = std::string(name) + ":\t";
    for (std::string line; std::getline(state, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return line.substr(prefix.size());
        }
    }
    return "(not recorded)";
}

// Each start appends one line, so the line feeds count the starts; no file means 0.
int StandInLp::starts() const {
    const std::string lines = read_file("starts");
    int count = 0;
    for (const char c : lines) {
        count += c == '\n' ? 1 : 0;
    }
    return count;
}

// Gives the latest start's pid, as each start overwrites the file. It remains valid after the
// script's exec, which keeps the pid.
pid_t StandInLp::pid() const {
    const std::string pid = read_file("pid");
    return pid.empty() ? -1 : static_cast<pid_t>(std::stol(pid));
}

std::string StandInLp::parent_output() const {
    return read_file("output");
}

std::string StandInLp::answer() const {
    return read_file("answer");
}

pid_t StandInLp::child() const {
    const std::string pid = read_file("child");
    return pid.empty() ? -1 : static_cast<pid_t>(std::stol(pid));
}

ScopedPath::ScopedPath(const std::string& value) {
    const char* old = std::getenv("PATH");
    had_value_ = old != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv. had_value_ keeps an
    // unset PATH apart from an empty one, so that the destructor can restore either.
    saved_ = had_value_ ? old : "";
    ::setenv("PATH", value.c_str(), 1);
}

ScopedPath::~ScopedPath() {
    if (had_value_) {
        ::setenv("PATH", saved_.c_str(), 1);
    } else {
        ::unsetenv("PATH");
    }
}

// Sends fd to a temporary file until destruction. Text still in a stdio buffer is not in the file,
// so it must be flushed before text() can see it.
CapturedOutput::CapturedOutput(int fd) : fd_(fd) {
    char name[] = "/tmp/attenuator-output-XXXXXX";
    // A started program does not inherit this descriptor, but it does inherit fd_, because dup2
    // does not copy the close-on-exec flag. The file lives on after unlink until its descriptors
    // are closed.
    file_fd_ = ::mkostemp(name, O_CLOEXEC);
    if (file_fd_ < 0) {
        throw std::runtime_error(std::string("mkostemp: ") + std::strerror(errno));
    }
    ::unlink(name);
    // Starting at 3 keeps the saved copy off the standard descriptors, even if one of them is
    // closed.
    saved_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 3);
    ::dup2(file_fd_, fd_);
}

CapturedOutput::~CapturedOutput() {
    ::dup2(saved_fd_, fd_);
    ::close(saved_fd_);
    ::close(file_fd_);
}

std::string CapturedOutput::text() const {
    std::string result;
    char chunk[4096];
    for (off_t offset = 0;;) {
        // pread leaves alone the file offset that file_fd_ shares with fd_, so later output still
        // goes to the end and text() can be called repeatedly.
        const ssize_t got = ::pread(file_fd_, chunk, sizeof chunk, offset);
        if (got <= 0) {
            return result;
        }
        result.append(chunk, static_cast<std::size_t>(got));
        offset += got;
    }
}

int open_descriptor_count() {
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(listing)) {
        // Skips "." and "..", the only entries that are not descriptor numbers.
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    ::closedir(listing);
    return count - 1;  // the listing's own descriptor
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so it runs at least once even with a timeout of
    // 0, and once more after the last pause.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        ::poll(nullptr, 0, 5);
    }
    return true;
}

// Signal 0 only asks whether the process exists; an error other than ESRCH, such as EPERM, means
// it does. A zombie still answers until its parent reaps it, so its state is checked too.
bool has_ended(pid_t pid) {
    if (::kill(pid, 0) != 0) {
        return errno == ESRCH;
    }
    return process_state(pid) == 'Z';
}

bool lp_and_child_ended(pid_t lp_pid, pid_t child_pid) {
    return eventually([&] {
        // A pid of 0 or less, as pid() and child() give when nothing was recorded, counts as
        // ended.
        return (lp_pid <= 0 || has_ended(lp_pid)) && (child_pid <= 0 || has_ended(child_pid));
    });
}

bool has_no_children() {
    // With children still running waitpid returns 0, which is no error. If one has ended, this
    // call reaps it and answers false, and its status is gone for any later wait.
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

}  // namespace attenuator::testing
