#include "platform/input_bytes.h"

#include <cerrno>

namespace attenuator::platform {

int InputBytes::next(int timeout_ms) noexcept {
    for (;;) {
        // Also a suspension that came while no read waited (during an echo, say): it broke
        // nothing off, but the screen has changed all the same.
        if (source_.take_resumed()) {
            return INPUT_RESUMED;
        }
        if (position_ < size_) {
            return static_cast<unsigned char>(buffer_[position_++]);
        }
        if (ended_) {
            return INPUT_END;
        }
        const int event = fill(timeout_ms);
        if (event != 0) {
            return event;
        }
    }
}

int InputBytes::fill(int timeout_ms) noexcept {
    for (;;) {
        if (timeout_ms != WAIT_FOREVER || wait_first_) {
            const int ready = source_.wait(timeout_ms);
            if (ready == 0) {
                return INPUT_IDLE;
            }
            if (ready < 0 && errno == EINTR) {
                return 0;  // a signal: next() looks for a suspension, then waits again
            }
            // Any other failure of the wait shows again in the read.
        }
        const ssize_t got = source_.read(buffer_, sizeof buffer_);
        if (got > 0) {
            position_ = 0;
            size_ = static_cast<std::size_t>(got);
            return 0;
        }
        if (got < 0 && errno == EINTR) {
            return 0;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone left O_NONBLOCK on the descriptor (it belongs to the open file, which
            // other programs share): no bytes yet is no end.
            wait_first_ = true;
            continue;
        }
        ended_ = true;
        error_ = got < 0 ? errno : 0;
        return INPUT_END;
    }
}

}  // namespace attenuator::platform
