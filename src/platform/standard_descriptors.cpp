#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace attenuator::platform {

void hold_closed_standard_descriptors() noexcept {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // O_PATH: a handle on no file's contents, which read and write refuse (EBADF).
        const int placeholder = ::open("/", O_PATH | O_CLOEXEC);
        if (placeholder >= 0 && placeholder != fd) {
            ::dup3(placeholder, fd, O_CLOEXEC);
            ::close(placeholder);
        }
    }
}

}  // namespace attenuator::platform
