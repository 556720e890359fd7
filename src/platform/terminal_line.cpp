/*
 * Follows the terminal's cursor by replaying the output byte by byte. note handles text and simple
 * controls, moved takes over a position set by a control sequence; both build on the column
 * earlier calls left, so they must come in output order.
 */
#include "platform/terminal_line.h"

namespace attenuator::platform {

// Leaves returned_from_ alone, because a CR must keep it while a LF clears it.
void TerminalLine::take_line_start() noexcept {
    column_ = 0;
    text_size_ = 0;
    text_complete_ = true;
}

void TerminalLine::note(std::string_view bytes) noexcept {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '\r':
                // Keeps the larger column: after "prompt: 25\rp\r" it stays 10, since the longer
                // text's tail is still on the screen.
                if (column_ > returned_from_) {
                    returned_from_ = column_;
                }
                take_line_start();
                continue;
            case '\n':
                returned_from_ = 0;
                take_line_start();
                continue;
            case '\b':
                if (column_ > 0) {
                    --column_;
                    // After moved has gone beyond the kept text, the column can be positive with
                    // no text left to shorten.
                    if (text_size_ > 0) {
                        --text_size_;
                    }
                }
                continue;
            case '\t':
                // Column 2 goes to 8, and column 8 to 16.
                column_ = (column_ / 8 + 1) * 8;
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    continue;  // BEL, form feed and the like move no column
                }
                if (byte < 0x80 || byte >= 0xc0) {
                    ++column_;  // a UTF-8 continuation byte belongs to the column before
                }
        }
        if (text_size_ < TEXT_MAX) {
            text_[text_size_++] = c;
        } else {
            text_complete_ = false;
        }
    }
}

void TerminalLine::moved(std::size_t column) noexcept {
    column_ = column;
    returned_from_ = 0;
    if (column < text_size_) {
        text_size_ = column;
    } else if (column > text_size_) {
        text_complete_ = false;  // the cursor went forward over text this line never had
    }
}

std::string_view TerminalLine::text() const noexcept {
    return text_complete_ ? std::string_view(text_, text_size_) : std::string_view();
}

}  // namespace attenuator::platform
