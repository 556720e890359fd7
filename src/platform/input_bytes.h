// Standard input as a stream of input events: the bytes, read ahead in blocks, and the
// events that come instead of a byte (an idle wait, the end, a return from a suspension).
// The reading itself goes through a ByteSource, so that tests can stand in for the system.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform/key_sequence.h"

namespace attenuator::platform {

// Waiting for no time limit.
inline constexpr int WAIT_FOREVER = -1;

// Where the bytes come from, with the system's calling conventions.
class ByteSource {
  public:
    // As read(2): the count of bytes read, 0 at the end of the input, -1 with errno set.
    virtual ssize_t read(char* buffer, std::size_t size) noexcept = 0;
    // As poll(2) for input: 1 when a read will not wait (bytes, the end or an error), 0
    // after timeout_ms (WAIT_FOREVER: none), -1 with errno set.
    virtual int wait(int timeout_ms) noexcept = 0;
    // Whether the program has come back from a suspension since last asked: the next event
    // is then INPUT_RESUMED, whether the suspension broke off a wait or read (EINTR) or
    // came between two.
    virtual bool take_resumed() noexcept = 0;

  protected:
    ~ByteSource() = default;
};

class InputBytes {
  public:
    explicit InputBytes(ByteSource& source) noexcept : source_(source) {}

    // The next byte; INPUT_IDLE when timeout_ms passes without one; INPUT_RESUMED, before
    // any byte, once the program has come back from a suspension; INPUT_END at the end of
    // the input and after a read that failed (error() tells which). A source that has
    // O_NONBLOCK set (EAGAIN) is waited for, as a blocking one would be.
    int next(int timeout_ms) noexcept;

    // The errno of the read that failed; 0 while none has, and at a plain end of input.
    int error() const noexcept { return error_; }

  private:
    // Reads what has come: 0 when bytes are there or a signal broke the wait or read off,
    // otherwise the event that came instead.
    int fill(int timeout_ms) noexcept;

    ByteSource& source_;
    char buffer_[512] = {};
    std::size_t position_ = 0;
    std::size_t size_ = 0;
    bool ended_ = false;
    // Set once a read has found no bytes on a non-blocking source: from then on each read
    // waits for input first.
    bool wait_first_ = false;
    int error_ = 0;
};

}  // namespace attenuator::platform
