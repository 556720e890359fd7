// The editing of one answer line on a terminal, as a state machine fed one input event at a
// time, so that it runs without a terminal in tests and fuzzers.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/key_sequence.h"
#include "platform/terminal.h"

namespace attenuator::platform {

// Where an editor's echo goes.
class EchoSink {
  public:
    virtual void echo(std::string_view bytes) = 0;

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
    // are stored and echoed while there is room, and refused with the bell after; Backspace
    // (BS, DEL or the erase key) takes back the last one; Enter (CR or LF) echoes a bare CR
    // and ends the line; multi-byte keys are swallowed whole; other control codes are
    // ignored (the interrupt and suspend keys are the terminal's business). After a
    // suspension the text so far is shown again, so what is typed next is seen with it.
    Step feed(int event) noexcept;

    // Whether the editor waits for the rest of a multi-byte key (and so wants INPUT_IDLE
    // when nothing more comes within ESCAPE_WAIT_MS).
    bool in_key_sequence() const noexcept { return sequence_.active(); }

    // The characters stored so far, NUL-terminated.
    const char* text() const noexcept { return text_; }
    std::size_t count() const noexcept { return count_; }

  private:
    Step feed_byte(int byte) noexcept;

    std::size_t capacity_;
    EchoSink& echo_;
    ControlKeys keys_;
    KeySequence sequence_;
    char text_[CAPACITY_MAX + 1] = {};
    std::size_t count_ = 0;
};

}  // namespace attenuator::platform
