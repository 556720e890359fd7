// Writes and terminal settings that go on when a signal interrupts them. Async-signal-safe:
// the handlers that write out the last output and give the terminal back use them too.
#pragma once

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace attenuator::platform {

// Writes all bytes, retrying after interruptions and waiting for room on a descriptor that
// has O_NONBLOCK set (a terminal shares that flag with standard input); false on the first
// error, errno telling it, or on a write that takes nothing, so that no caller spins.
inline bool write_all(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd room{fd, POLLOUT, 0};
                ::poll(&room, 1, -1);
                continue;
            }
            return false;
        }
        if (written == 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// tcsetattr, again after an interruption.
inline bool set_terminal_settings(int fd, int when, const termios& wanted) noexcept {
    while (::tcsetattr(fd, when, &wanted) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace attenuator::platform
