#include "platform/input_bytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace attenuator::platform {
namespace {

// A source that plays back a script: each read or wait takes the next step, which must be
// of its kind.
struct Step {
    enum Kind { read, wait } kind;
    int result;  // bytes (for a read of text), 0, 1 or -1
    int error = 0;
    std::string text = {};
    bool resumed = false;  // the suspension flag seen after this step's EINTR
};

class ScriptedSource final : public ByteSource {
  public:
    explicit ScriptedSource(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {}

    ssize_t read(char* buffer, std::size_t size) noexcept override {
        const Step step = take(Step::read);
        if (step.result > 0) {
            const std::size_t count = std::min(size, step.text.size());
            std::memcpy(buffer, step.text.data(), count);
            return static_cast<ssize_t>(count);
        }
        errno = step.error;
        return step.result;
    }
    int wait(int timeout_ms) noexcept override {
        timeouts.push_back(timeout_ms);
        const Step step = take(Step::wait);
        errno = step.error;
        return step.result;
    }
    bool take_resumed() noexcept override {
        const bool was = resumed_;
        resumed_ = false;
        return was;
    }
    bool finished() const { return steps_.empty(); }
    // The program is stopped and continued while no read or wait runs.
    void suspend_between() { resumed_ = true; }

    std::vector<int> timeouts;

  private:
    Step take(Step::Kind kind) {
        if (steps_.empty() || steps_.front().kind != kind) {
            ADD_FAILURE() << "unexpected " << (kind == Step::read ? "read" : "wait");
            return {kind, 0};
        }
        Step step = steps_.front();
        steps_.pop_front();
        resumed_ = step.resumed;
        return step;
    }

    std::deque<Step> steps_;
    bool resumed_ = false;
};

Step bytes(std::string text) {
    return {Step::read, static_cast<int>(text.size()), 0, text};
}
Step failed_read(int error) {
    return {Step::read, -1, error};
}
Step ready() {
    return {Step::wait, 1};
}

TEST(InputBytes, WaitsForANonBlockingSourceInsteadOfEnding) {
    ScriptedSource source({failed_read(EAGAIN), ready(), bytes("5\n"), ready(), failed_read(EAGAIN),
                           ready(), bytes("x")});
    InputBytes input(source);
    EXPECT_EQ(input.next(WAIT_FOREVER), '5');
    EXPECT_EQ(input.next(WAIT_FOREVER), '\n');
    // Once the source has said EAGAIN, every read waits first; a second EAGAIN (another
    // reader took the bytes) waits again.
    EXPECT_EQ(input.next(WAIT_FOREVER), 'x');
    EXPECT_TRUE(source.finished());
    EXPECT_EQ(source.timeouts, (std::vector<int>{WAIT_FOREVER, WAIT_FOREVER, WAIT_FOREVER}));
    EXPECT_EQ(input.error(), 0);
}

TEST(InputBytes, TellsAFailedReadFromTheEnd) {
    const struct {
        const char* name;
        int error;
    } failures[] = {{"a directory", EISDIR}, {"a closed descriptor", EBADF}, {"a device", EIO}};
    for (const auto& failure : failures) {
        ScriptedSource source({bytes("1"), failed_read(failure.error)});
        InputBytes input(source);
        EXPECT_EQ(input.next(WAIT_FOREVER), '1') << failure.name;
        EXPECT_EQ(input.next(WAIT_FOREVER), INPUT_END) << failure.name;
        EXPECT_EQ(input.error(), failure.error) << failure.name;
        // It stays ended, without reading again.
        EXPECT_EQ(input.next(WAIT_FOREVER), INPUT_END) << failure.name;
        EXPECT_TRUE(source.finished()) << failure.name;
    }

    ScriptedSource source({bytes("1"), {Step::read, 0}});
    InputBytes input(source);
    input.next(WAIT_FOREVER);
    EXPECT_EQ(input.next(WAIT_FOREVER), INPUT_END);
    EXPECT_EQ(input.error(), 0);
}

TEST(InputBytes, ReportsIdleWaitsAndSuspensions) {
    ScriptedSource source({
        {Step::wait, 0},                    // nothing within the time
        {Step::wait, -1, EINTR},            // another signal: wait on
        {Step::wait, -1, EINTR, {}, true},  // back from a suspension
        {Step::read, -1, EINTR},            // another signal in the read: read again
        {Step::read, -1, EINTR, {}, true},  // back from a suspension in the read
        bytes("ab"),
    });
    InputBytes input(source);
    EXPECT_EQ(input.next(100), INPUT_IDLE);
    EXPECT_EQ(input.next(100), INPUT_RESUMED);
    EXPECT_EQ(input.next(WAIT_FOREVER), INPUT_RESUMED);
    EXPECT_EQ(input.next(WAIT_FOREVER), 'a');
    EXPECT_EQ(input.next(100), 'b');  // bytes already read need no wait
    EXPECT_TRUE(source.finished());
    EXPECT_EQ(source.timeouts, (std::vector<int>{100, 100, 100}));
}

// Stopped while it echoes, the program learns of it before the next byte, whether that byte
// is read ahead or still to be read.
TEST(InputBytes, ReportsASuspensionBetweenReadsBeforeTheNextByte) {
    ScriptedSource source({bytes("ab"), bytes("c")});
    InputBytes input(source);
    EXPECT_EQ(input.next(WAIT_FOREVER), 'a');
    source.suspend_between();
    EXPECT_EQ(input.next(WAIT_FOREVER), INPUT_RESUMED);
    EXPECT_EQ(input.next(WAIT_FOREVER), 'b');
    source.suspend_between();
    EXPECT_EQ(input.next(WAIT_FOREVER), INPUT_RESUMED);
    EXPECT_EQ(input.next(WAIT_FOREVER), 'c');
    EXPECT_TRUE(source.finished());
}

}  // namespace
}  // namespace attenuator::platform
