// A stand-in for the print spooler's `lp`: a small shell script in a temporary directory,
// and what it was given, for tests that print without a print system.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace attenuator::testing {

// What a stand-in lp does with the job.
enum class LpBehaviour {
    records,            // records its arguments, environment and start state, keeps the job
    exits_unread,       // exits with status 0 before reading anything
    reads_then_fails,   // reads the whole job, then exits with status 1
    fails_unread,       // exits with status 1 before reading anything
    reads_then_killed,  // reads the whole job, then dies of SIGKILL
    hangs,              // never reads and never exits
    hangs_with_child,   // starts a sleep that keeps lp's stdout and stderr, waits for it
    ignores_sigterm,    // never reads and never exits, and SIGTERM does not end it
    complains,          // writes CUPS lp's "No default destination" error, exits with 1
    asks_on_terminal,   // asks for a password on /dev/tty with its echo off, then records
    not_executable,     // an lp file without execute permission
    cannot_start,       // an executable lp whose interpreter does not exist
};

// A fresh temporary directory holding an `lp` that behaves as asked. The directory and
// everything in it are removed when the object goes, and the latest lp and the sleep it
// started are killed if they still run.
class StandInLp {
  public:
    explicit StandInLp(LpBehaviour behaviour);
    // An lp that runs the given bash commands.
    explicit StandInLp(std::string_view script);
    // A directory with no lp at all.
    StandInLp();
    ~StandInLp();
    StandInLp(const StandInLp&) = delete;
    StandInLp& operator=(const StandInLp&) = delete;

    const std::string& directory() const { return directory_; }
    // PATH for a program that must find this lp first and still find the shell's tools;
    // for the directory without lp, only that directory.
    std::string search_path() const;

    // The bytes lp read from its standard input (empty when it kept none).
    std::string job() const;
    // lp's arguments after argv[0], one per line.
    std::string arguments() const;
    // A line of lp's start state that `records` kept: "SigBlk" and "SigIgn" from its
    // /proc/PID/status, "fds" (the descriptors a program it starts has open), "stdout" and
    // "stderr" (where they lead), "LPDEST" and "PRINTER".
    std::string recorded(std::string_view name) const;
    // What the file that is standard output of lp's parent held when `records` started;
    // empty when that is no regular file.
    std::string parent_output() const;
    // The pid of the latest lp started, once it has recorded it; -1 before.
    pid_t pid() const;
    // The line `asks_on_terminal` read, once it has read it.
    std::string answer() const;
    // The number of times lp was started.
    int starts() const;
    // The pid of the sleep that `hangs_with_child` started, once lp has recorded it; -1
    // before.
    pid_t child() const;

  private:
    std::string read_file(std::string_view name) const;
    void write_lp(std::string_view interpreter, const std::string& body, int mode);

    std::string directory_;
    bool has_lp_ = false;
};

// Sets PATH for as long as the object lives, then puts the old value back.
class ScopedPath {
  public:
    explicit ScopedPath(const std::string& value);
    ~ScopedPath();
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

  private:
    std::string saved_;
    bool had_value_;
};

// Sends one of this process's descriptors (standard output or error) to a temporary file
// while the object lives; text() gives what was written to it so far.
class CapturedOutput {
  public:
    explicit CapturedOutput(int fd);
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    std::string text() const;

  private:
    int fd_;
    int saved_fd_;
    int file_fd_;
};

// Waits, looking again every few milliseconds and at most timeout, until done() holds.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Whether the process no longer runs: gone, or a zombie that only its parent can reap.
bool has_ended(pid_t pid);
// Waits, as eventually does, until lp and the sleep it started (StandInLp::pid and child)
// have ended; a pid not recorded (-1) is not waited for.
bool lp_and_child_ended(pid_t lp_pid, pid_t child_pid);

// The number of descriptors this process has open.
int open_descriptor_count();
// True when this process has no child at all, ended or not (waitpid gives ECHILD).
bool has_no_children();

}  // namespace attenuator::testing
