// The editing of one answer line on a terminal, as a state machine fed one input event at a
// time, so that it runs without a terminal in tests and fuzzers.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/control_keys.h"
#include "platform/key_sequence.h"

namespace attenuator::platform {

// Where an editor shows its line: the editor says what changes, the sink how a screen shows
// it (see LineEcho).
class EchoSink {
  public:
    // Printable characters, shown at the cursor in the order typed.
    virtual void show(std::string_view characters) = 0;
    // The last count characters shown (count > 0, never more than are shown) go again.
    virtual void take_back(std::size_t count) = 0;
    // A key was refused.
    virtual void bell() = 0;
    // Enter ended the line: the cursor goes to the start of the line, as on the console.
    virtual void line_end() = 0;
    // The line is shown anew after a suspension: what stood before the answer, then text,
    // all the answer there is so far.
    virtual void show_again(std::string_view text) = 0;

  protected:
    ~EchoSink() = default;
};

class LineEditor {
  public:
    static constexpr std::size_t CAPACITY_MAX = 255;

    enum class Step {
        more,          // the line goes on
        line_ended,    // Enter: text() is the line
        end_of_input,  // end of file on an empty line, or the input has ended
    };

    // An editor for a line of at most capacity (<= CAPACITY_MAX) characters.
    LineEditor(std::size_t capacity, EchoSink& echo, ControlKeys keys) noexcept;

    // Feeds a byte (0 ... 255), INPUT_IDLE, INPUT_END or INPUT_RESUMED. Printable characters
    // are stored and shown while there is room, and refused with the bell after; Backspace
    // (BS, DEL or the erase key) takes back the last one, the kill key all of them, the
    // word-erase key the last word (the blanks behind it and the characters up to the blank
    // before it, as readline does); Enter (CR or LF) ends the line; multi-byte keys are
    // swallowed whole; other control codes are ignored (the interrupt and suspend keys are
    // the terminal's business). After a suspension the line is shown again with the text
    // so far, so what is typed next is seen with it.
    Step feed(int event) noexcept;

    // Whether the editor waits for the rest of a multi-byte key (and so wants INPUT_IDLE
    // when nothing more comes within ESCAPE_WAIT_MS).
    bool in_key_sequence() const noexcept { return sequence_.active(); }

    // The characters stored so far, NUL-terminated.
    const char* text() const noexcept { return text_; }
    std::size_t count() const noexcept { return count_; }

  private:
    Step feed_byte(int byte) noexcept;
    // Takes back the last count characters from the text and the screen.
    void take_back(std::size_t count) noexcept;
    // The characters the word-erase key takes back.
    std::size_t last_word_size() const noexcept;

    std::size_t capacity_;
    EchoSink& echo_;
    ControlKeys keys_;
    KeySequence sequence_;
    char text_[CAPACITY_MAX + 1] = {};
    std::size_t count_ = 0;
};

}  // namespace attenuator::platform
