/*
 * Turns input events into edits of one stored line and reports each change to the echo sink.
 * feed() deals first with a resume, then offers the event to an unfinished multi-byte key; only
 * bytes that no open key takes reach feed_byte(). There text_, count_ and the screen change
 * together, and text_ stays NUL-terminated. Nothing resets the text, so an editor serves one line.
 */
#include "platform/line_editor.h"

namespace attenuator::platform {
namespace {

// A control key set to 0 is disabled.
bool is_key(int byte, unsigned char key) noexcept {
    return key != 0 && byte == key;
}

}  // namespace

// text_ has room for CAPACITY_MAX characters and the NUL, so the clamp keeps text_[count_] in
// bounds.
LineEditor::LineEditor(std::size_t capacity, EchoSink& echo, ControlKeys keys) noexcept
    : capacity_(capacity < CAPACITY_MAX ? capacity : CAPACITY_MAX), echo_(echo), keys_(keys) {}

LineEditor::Step LineEditor::feed(int event) noexcept {
    if (event == INPUT_RESUMED) {
        echo_.show_again(std::string_view(text_, count_));
        return Step::more;
    }
    // Feed::ended means the event was not taken as part of the key, so it goes on below as an
    // event of its own.
    if (sequence_.active()) {
        if (sequence_.feed(event) != KeySequence::Feed::ended) {
            return Step::more;
        }
    }
    if (event == INPUT_END) {
        return Step::end_of_input;
    }
    if (event == INPUT_IDLE) {
        return Step::more;
    }
    return feed_byte(event);
}

void LineEditor::take_back(std::size_t count) noexcept {
    // Kill or backspace on an empty line arrives here with 0, a count the sink must not be given.
    if (count == 0) {
        return;
    }
    count_ -= count;
    text_[count_] = '\0';
    echo_.take_back(count);
}

// For "1 22  " at falls from 6 to 4 over the blanks, then to 2 over the word, so 4 characters go.
std::size_t LineEditor::last_word_size() const noexcept {
    std::size_t at = count_;
    while (at > 0 && text_[at - 1] == ' ') {
        --at;
    }
    while (at > 0 && text_[at - 1] != ' ') {
        --at;
    }
    return count_ - at;
}

LineEditor::Step LineEditor::feed_byte(int byte) noexcept {
    if (KeySequence::starts(byte)) {
        sequence_.open(byte);
        if (byte >= 0x80) {
            echo_.bell();  // no character beyond ASCII belongs in a number
        }
        return Step::more;
    }
    if (byte == '\r' || byte == '\n') {
        echo_.line_end();
        return Step::line_ended;
    }
    if (is_key(byte, keys_.end_of_file) && count_ == 0) {
        return Step::end_of_input;
    }
    if (byte == '\b' || byte == 0x7f || is_key(byte, keys_.erase)) {
        take_back(count_ > 0 ? 1 : 0);
        return Step::more;
    }
    if (is_key(byte, keys_.kill)) {
        take_back(count_);
        return Step::more;
    }
    if (is_key(byte, keys_.word_erase)) {
        take_back(last_word_size());
        return Step::more;
    }
    if (byte >= 0x20 && byte < 0x7f) {
        if (count_ < capacity_) {
            text_[count_++] = static_cast<char>(byte);
            text_[count_] = '\0';
            echo_.show(std::string_view(&text_[count_ - 1], 1));
        } else {
            echo_.bell();
        }
    }
    return Step::more;
}

}  // namespace attenuator::platform
