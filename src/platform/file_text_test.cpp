#include "platform/file_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/retried_calls.h"

namespace attenuator::platform {
namespace {

// A directory of the test's own under TMPDIR (or /tmp), removed with all in it at the end.
class TemporaryDirectory {
  public:
    TemporaryDirectory() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base ? base : "/tmp") + "/attenuator-file-text-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp " << pattern << ": " << std::strerror(errno);
            return;
        }
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return path_; }

    // A file of these bytes in the directory: its path.
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string file_path = path_ + "/" + name;
        std::ofstream out(file_path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        EXPECT_TRUE(out) << "cannot write " << file_path;
        return file_path;
    }

  private:
    std::string path_;
};

// Every byte value, NUL and the high ones among them, in an order that repeats only every
// 257 bytes, so that a chunk lost, doubled or moved shows.
std::string every_byte(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i + i / 256) % 256);
    }
    return bytes;
}

TEST(ReadFileText, ReadsAFileByteForByteUpToTheLimit) {
    const TemporaryDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    // Sizes about the sizes a reader might read in, and the limit at the size and below it.
    for (const std::size_t size :
         {0u, 1u, 255u, 4095u, 4096u, 4097u, 65535u, 65536u, 65537u, 300000u}) {
        const std::string bytes = every_byte(size);
        const std::string path = directory.file("size-" + std::to_string(size), bytes);
        for (const std::size_t limit : {size, size + 1, size * 3 + 100000}) {
            const FileText read = read_file_text(path, limit);
            EXPECT_TRUE(read.ok) << size << " bytes, limit " << limit << ": " << read.error;
            EXPECT_TRUE(read.text == bytes)
                << size << " bytes, limit " << limit << ": " << read.text.size() << " bytes read";
            EXPECT_EQ(read.error, "");
        }
        if (size > 0) {
            for (const std::size_t limit : {size - 1, size / 2, std::size_t{0}}) {
                const FileText read = read_file_text(path, limit);
                EXPECT_FALSE(read.ok) << size << " bytes, limit " << limit;
                EXPECT_EQ(read.error, "larger than " + std::to_string(limit) + " bytes")
                    << size << " bytes";
                EXPECT_EQ(read.text, "");
            }
        }
    }
}

TEST(ReadFileText, TellsWhyAFileCannotBeRead) {
    const TemporaryDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    const std::string file = directory.file("plain", "text");
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {directory.path() + "/missing", ENOENT},
        {directory.path() + "/missing/below", ENOENT},
        {file + "/below", ENOTDIR},
        {directory.path(), EISDIR},
        {"", ENOENT},
    };
    for (const auto& [path, error] : cases) {
        const FileText read = read_file_text(path, 1000);
        EXPECT_FALSE(read.ok) << path;
        EXPECT_EQ(read.error, std::strerror(error)) << path;
        EXPECT_EQ(read.text, "") << path;
    }
}

// The read end of a pipe whose writer, a thread, writes more than the pipe holds and then
// closes its end. The pipe holds one page, so that each read gets a page at most, short of
// what a reader may ask for, as reads of a pipe or a terminal often come.
class PipeWriter {
  public:
    explicit PipeWriter(std::string bytes) {
        if (::pipe2(ends_, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2: " << std::strerror(errno);
            return;
        }
        if (::fcntl(ends_[1], F_SETPIPE_SZ, 4096) < 0) {
            ADD_FAILURE() << "F_SETPIPE_SZ: " << std::strerror(errno);
        }
        writer_ = std::thread([this, bytes = std::move(bytes)] {
            written_ = write_all(ends_[1], bytes);
            ::close(ends_[1]);
        });
    }
    ~PipeWriter() {
        if (ends_[0] >= 0) {
            finish();
            ::close(ends_[0]);
        }
    }
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

    bool started() const { return ends_[0] >= 0; }
    // The read end as a name that can be opened.
    std::string path() const { return "/proc/self/fd/" + std::to_string(ends_[0]); }

    // Reads what the writer has still to write, until it has closed its end, and waits for
    // it: the count of bytes read.
    std::size_t finish() {
        std::size_t rest = 0;
        if (writer_.joinable()) {
            char buffer[4096];
            for (;;) {
                const ssize_t got = ::read(ends_[0], buffer, sizeof buffer);
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got <= 0) {
                    break;
                }
                rest += static_cast<std::size_t>(got);
            }
            writer_.join();
        }
        return rest;
    }
    bool written() const { return written_; }

  private:
    int ends_[2] = {-1, -1};
    std::thread writer_;
    bool written_ = false;
};

TEST(ReadFileText, ReadsAPipeToItsEnd) {
    const std::string bytes = every_byte(200000);
    PipeWriter pipe(bytes);
    ASSERT_TRUE(pipe.started());
    const FileText read = read_file_text(pipe.path(), 1'000'000);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(read.text == bytes) << read.text.size() << " bytes read";
    EXPECT_EQ(pipe.finish(), 0u);
    EXPECT_TRUE(pipe.written());
}

// An endless or huge stream is refused without being read to its end.
TEST(ReadFileText, StopsReadingAPipeAtTheLimit) {
    const std::size_t total = 200000;
    const std::size_t limit = 1000;
    PipeWriter pipe(every_byte(total));
    ASSERT_TRUE(pipe.started());
    const FileText read = read_file_text(pipe.path(), limit);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, "larger than 1000 bytes");
    const std::size_t rest = pipe.finish();
    EXPECT_TRUE(pipe.written());
    EXPECT_GT(rest, 0u) << "the whole stream was read";
    EXPECT_LE(total - rest, limit + 1) << "bytes taken beyond the one that shows the excess";
}

}  // namespace
}  // namespace attenuator::platform
