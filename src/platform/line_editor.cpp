#include "platform/line_editor.h"

namespace attenuator::platform {
namespace {

// A control key set to 0 is disabled.
bool is_key(int byte, unsigned char key) noexcept {
    return key != 0 && byte == key;
}

}  // namespace

LineEditor::LineEditor(std::size_t capacity, EchoSink& echo, ControlKeys keys) noexcept
    : capacity_(capacity < CAPACITY_MAX ? capacity : CAPACITY_MAX), echo_(echo), keys_(keys) {}

LineEditor::Step LineEditor::feed(int event) noexcept {
    if (event == INPUT_RESUMED) {
        if (count_ > 0) {
            echo_.echo(std::string_view(text_, count_));
        }
        return Step::more;
    }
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

LineEditor::Step LineEditor::feed_byte(int byte) noexcept {
    if (KeySequence::starts(byte)) {
        sequence_.begin(byte);
        if (byte >= 0x80) {
            echo_.echo("\a");  // no character beyond ASCII belongs in a number
        }
        return Step::more;
    }
    if (byte == '\r' || byte == '\n') {
        echo_.echo("\r");
        return Step::line_ended;
    }
    if (is_key(byte, keys_.end_of_file) && count_ == 0) {
        return Step::end_of_input;
    }
    if (byte == '\b' || byte == 0x7f || is_key(byte, keys_.erase)) {
        if (count_ > 0) {
            text_[--count_] = '\0';
            echo_.echo("\b \b");
        }
        return Step::more;
    }
    if (byte >= 0x20 && byte < 0x7f) {
        if (count_ < capacity_) {
            text_[count_++] = static_cast<char>(byte);
            text_[count_] = '\0';
            echo_.echo(std::string_view(&text_[count_ - 1], 1));
        } else {
            echo_.echo("\a");
        }
    }
    return Step::more;
}

}  // namespace attenuator::platform
