// The printer: a job handed to the print spooler's standard client `lp`, which sends it
// to the user's default printer as the print system chooses it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

#include "platform/text_sink.h"

namespace attenuator::platform {

class PrinterChannel final : public TextSink {
  public:
    enum class Outcome {
        printed,      // lp took the whole job and exited with status 0
        no_spooler,   // no lp on PATH
        not_started,  // lp was found but could not be started
        incomplete,   // lp stopped reading before the whole job was written
        refused,      // lp exited non-zero or was killed
        no_answer,    // lp neither read nor exited in time; it was stopped
    };

    PrinterChannel() = default;
    PrinterChannel(const PrinterChannel&) = delete;
    PrinterChannel& operator=(const PrinterChannel&) = delete;
    // Closes the channel if it is still open.
    ~PrinterChannel();

    // Starts `lp -s` from PATH, with no shell and a fixed argument vector, its standard
    // input a pipe from this channel and nothing else of this process. False when lp
    // cannot be found or started; close() then tells which.
    bool open();

    // Text mode: each line feed goes out as CR LF. Line-buffered in 512 bytes: the buffer
    // is passed on at every CR or LF, when full, and at close. A write that fails or is
    // short is not reported here and does not stop later writes (nor can SIGPIPE end the
    // program). Does nothing when the channel is not open.
    void put(std::string_view text) override;

    // Passes the rest on, closes the pipe and waits for lp, never longer than a bounded
    // time; no child is left behind. Returns how the job went.
    Outcome close();

  private:
    // Writes the buffer to lp and empties it; a failed write only sets write_failed_.
    void pass_on();
    // Puts back SIGCHLD as ignored when it was so before open().
    void restore_child_signal() noexcept;

    // Implementation state, owned by printer_channel.cpp.
    int pipe_fd_ = -1;
    pid_t child_ = -1;
    bool write_failed_ = false;
    Outcome outcome_ = Outcome::printed;
    char buffer_[512] = {};
    std::size_t buffered_ = 0;
    bool child_signal_was_ignored_ = false;
};

}  // namespace attenuator::platform
