/*
 * Turns input events into key codes. While a key of several bytes is open, its KeySequence decides
 * when it ends; otherwise an event is a key by itself. Negative events are caught before the final
 * return, because callers take a negative result as no key yet.
 */
#include "platform/key_decoder.h"

namespace attenuator::platform {

int KeyDecoder::feed(int event) noexcept {
    // Dropped before the sequence sees it: KeySequence::feed would take it as the end of an open
    // key.
    if (event == INPUT_RESUMED) {
        return -1;
    }
    if (sequence_.active()) {
        switch (sequence_.feed(event)) {
            case KeySequence::Feed::inside:
                return -1;
            case KeySequence::Feed::complete:
            case KeySequence::Feed::ended:
                // The event that ended a key early is dropped with the key: it most likely
                // belongs to the broken key, and must not answer the next question.
                return sequence_.lone_escape() ? 0x1b : KEY_WITHOUT_CHARACTER;
        }
    }
    if (event == INPUT_END) {
        return '\r';
    }
    if (event == INPUT_IDLE) {
        return -1;
    }
    // open() refuses 0x80 to 0xc1 and bytes above 0xf4, which go on to the last return.
    if (KeySequence::starts(event) && sequence_.open(event)) {
        return -1;
    }
    return event >= 0x80 ? KEY_WITHOUT_CHARACTER : event;
}

std::size_t key_echo(int code, std::size_t column, char* out) noexcept {
    switch (code) {
        case 0:
            return 0;
        case '\r':
            out[0] = '\r';
            return 1;
        case '\b':
            if (column == 0) {
                return 0;
            }
            out[0] = '\b';
            return 1;
        case '\n':
            out[0] = '\r';
            out[1] = '\n';
            return 2;
        case '\a':
            out[0] = '\a';
            return 1;
        default:
            break;
    }
    if (code >= 0x20 && code < 0x7f) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x20 || code == 0x7f) {
        out[0] = '^';
        // Flips bit 6: 3 gives 0x43, 'C', and 0x7f gives 0x3f, '?'.
        out[1] = static_cast<char>(code ^ 0x40);
        return 2;
    }
    out[0] = '?';
    return 1;
}

}  // namespace attenuator::platform
