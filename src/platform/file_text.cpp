#include "platform/file_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace attenuator::platform {
namespace {

// The most taken in one read: a pipe's whole buffer, and few calls for a large file.
constexpr std::size_t CHUNK_BYTES = 64 * 1024;

FileText failed(std::string error) {
    FileText out;
    out.error = std::move(error);
    return out;
}

// Opening a FIFO waits for a writer, and a signal can break that wait off.
int open_for_reading(const std::string& path) noexcept {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Read into text until the end of the input, a read error (its errno) or more than max_bytes
// (-1).
int read_to_end(int fd, std::string& text, std::size_t max_bytes) {
    for (;;) {
        // Never more than one byte past the limit: that byte is enough to refuse the input.
        const std::size_t left = max_bytes - text.size();
        const std::size_t wanted = left < CHUNK_BYTES ? left + 1 : CHUNK_BYTES;
        const std::size_t old_size = text.size();
        text.resize(old_size + wanted);
        const ssize_t got = ::read(fd, text.data() + old_size, wanted);
        if (got < 0) {
            const int error = errno;
            text.resize(old_size);
            if (error == EINTR) {
                continue;
            }
            return error;
        }
        text.resize(old_size + static_cast<std::size_t>(got));
        if (got == 0) {
            return 0;
        }
        if (text.size() > max_bytes) {
            return -1;
        }
    }
}

}  // namespace

FileText read_file_text(const std::string& path, std::size_t max_bytes) {
    const int fd = open_for_reading(path);
    if (fd < 0) {
        return failed(std::strerror(errno));
    }
    FileText out;
    const int outcome = read_to_end(fd, out.text, max_bytes);
    // A descriptor only read from has nothing left to report when it is closed.
    ::close(fd);
    if (outcome < 0) {
        return failed("larger than " + std::to_string(max_bytes) + " bytes");
    }
    if (outcome > 0) {
        return failed(std::strerror(outcome));
    }
    out.ok = true;
    return out;
}

}  // namespace attenuator::platform
