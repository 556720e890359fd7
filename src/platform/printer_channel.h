// The printer: a job handed to the print spooler's standard client `lp`, which sends it
// to the user's default printer as the print system chooses it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <string>
#include <string_view>

#include "platform/text_sink.h"

namespace attenuator::platform {

// How long the channel lets lp take.
struct PrintLimits {
    // From lp's start until it has read the job and exited; then it is ended.
    std::chrono::milliseconds whole_job{0};
    // How long lp's processes get between SIGTERM and SIGKILL when the job is ended.
    std::chrono::milliseconds grace{0};
};

class PrinterChannel final : public TextSink {
  public:
    enum class Outcome {
        printed,      // lp took the whole job and exited with status 0
        no_spooler,   // no lp on PATH
        not_started,  // lp was found but could not be started
        incomplete,   // lp exited with status 0 without reading the whole job
        refused,      // lp exited with a status other than 0
        stopped,      // a signal ended lp
        no_answer,    // lp did not end within the limit; it was ended
    };

    // terminal is the terminal lp may ask on (for a password, say), or -1 for none.
    PrinterChannel(PrintLimits limits, int terminal);
    PrinterChannel(const PrinterChannel&) = delete;
    PrinterChannel& operator=(const PrinterChannel&) = delete;
    // Closes the channel if it is still open.
    ~PrinterChannel();

    // Starts `lp -s` from PATH, with no shell and a fixed argument vector: its standard
    // input a pipe from this channel, its standard output and standard error one pipe to
    // this channel (never this program's), nothing else of this process; in a process
    // group of its own (see spooler_job.h), and when this program is the foreground job of
    // terminal, that terminal's foreground process group, in the settings the terminal
    // has. The limit starts now. False when lp cannot be found or started; close() then
    // tells which.
    bool open();

    // Text mode: each line feed goes out as CR LF. The text is kept until close() and
    // then handed to lp whole. Does nothing when the channel is not open.
    void put(std::string_view text) override;

    // Hands the job to lp, closes its input and waits for lp to end, at most until the
    // limit, reading what lp writes all the while. lp stopped by Ctrl-Z stops this program
    // with it and goes on when the program is continued in the foreground. Returns how the
    // job went; on return nothing of lp's process group runs any more (see end_job) and
    // the terminal is back with this program.
    Outcome close();

    // lp's first line of text on its standard output or standard error, without its line
    // break, control characters shown as '?'; empty when it wrote none.
    const std::string& spooler_message() const { return spooler_message_; }

  private:
    // Reads what lp has written so far, up to a bound; keeps the first line of text.
    void read_spooler_output();

    // Implementation state, owned by printer_channel.cpp.
    PrintLimits limits_;
    int terminal_ = -1;
    int job_fd_ = -1;
    int job_read_fd_ = -1;
    int output_fd_ = -1;
    int pidfd_ = -1;
    pid_t child_ = -1;
    std::chrono::steady_clock::time_point deadline_{};
    std::string job_;
    std::string output_line_;
    std::string spooler_message_;
    sigset_t mask_before_{};
    struct sigaction child_action_before_ {};
    Outcome outcome_ = Outcome::printed;
};

}  // namespace attenuator::platform
