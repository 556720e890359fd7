// The line input's state machine on random bytes and idle events, with random control
// keys. After every event at most 17 characters are stored, the text is NUL-terminated
// after them and holds only printable ASCII, and what the editor asked of the screen so
// far, replayed on a model of the screen line, shows exactly the stored text.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/key_sequence.h"
#include "platform/line_editor.h"
#include "platform/terminal.h"

namespace {

using attenuator::platform::ControlKeys;
using attenuator::platform::EchoSink;
using attenuator::platform::LineEditor;

// The answer field of the program's entries holds 17 characters.
constexpr std::size_t CAPACITY = 17;
// In the input, this byte introduces an event: followed by 0 it is the idle event, by 1
// the return from a suspension, by anything else the byte 0xff itself.
constexpr std::uint8_t EVENT_MARK = 0xff;

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "line editor: %s\n", why);
    std::abort();
}

// The screen line as the echo leaves it.
class ScreenLine final : public EchoSink {
  public:
    void show(std::string_view characters) override {
        if (characters.empty() || !printable(characters)) {
            fail("showed something other than printable characters");
        }
        shown_ += characters;
        last_was_return_ = false;
    }
    void take_back(std::size_t count) override {
        if (count == 0 || count > shown_.size()) {
            fail("took back no character, or more than were shown");
        }
        shown_.resize(shown_.size() - count);
        last_was_return_ = false;
    }
    void bell() override { last_was_return_ = false; }
    void line_end() override { last_was_return_ = true; }
    void show_again(std::string_view text) override {
        if (!printable(text)) {
            fail("showed the line again with something other than printable characters");
        }
        shown_ = text;
        last_was_return_ = false;
    }
    const std::string& shown() const { return shown_; }
    bool last_was_return() const { return last_was_return_; }
    void clear() { shown_.clear(); }

  private:
    static bool printable(std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    }

    std::string shown_;
    bool last_was_return_ = false;
};

void check(const LineEditor& editor, const ScreenLine& screen) {
    if (editor.count() > CAPACITY) {
        fail("more characters stored than the field holds");
    }
    const char* text = editor.text();
    if (text[editor.count()] != '\0' || std::strlen(text) != editor.count()) {
        fail("text not NUL-terminated right after the stored characters");
    }
    for (std::size_t i = 0; i < editor.count(); ++i) {
        if (text[i] < 0x20 || text[i] >= 0x7f) {
            fail("a stored character is not printable ASCII");
        }
    }
    if (screen.shown() != text) {
        fail("the echo does not show the stored text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    ControlKeys keys;
    // A first byte with the low bit set brings the four control keys (end of file, erase,
    // kill, word erase) in the next bytes, as a terminal's settings may give any.
    if (size >= 5 && (data[0] & 1) != 0) {
        keys = ControlKeys{data[1], data[2], data[3], data[4]};
        at = 5;
    }
    ScreenLine screen;
    auto editor = std::make_unique<LineEditor>(CAPACITY, screen, keys);
    auto feed = [&](int event) {
        const LineEditor::Step step = editor->feed(event);
        check(*editor, screen);
        if (step == LineEditor::Step::line_ended && !screen.last_was_return()) {
            fail("a line ended without the return echoed");
        }
        if (step == LineEditor::Step::line_ended || step == LineEditor::Step::end_of_input) {
            // The next answer gets an editor and a screen line of its own.
            screen.clear();
            editor = std::make_unique<LineEditor>(CAPACITY, screen, keys);
        }
    };
    while (at < size) {
        const std::uint8_t byte = data[at++];
        if (byte == EVENT_MARK && at < size) {
            const std::uint8_t event = data[at++];
            if (event == 1) {
                feed(attenuator::platform::INPUT_RESUMED);
            } else {
                feed(event == 0 ? attenuator::platform::INPUT_IDLE : EVENT_MARK);
            }
        } else {
            feed(byte);
        }
    }
    feed(attenuator::platform::INPUT_END);
    return 0;
}
