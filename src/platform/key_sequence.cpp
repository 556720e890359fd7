/*
 * Follows one key of several bytes up to its end. open() picks the state from the first byte, and
 * feed() moves it on until the key is complete or broken. Without an open key, feed() has nothing
 * to continue and reports ended.
 */
#include "platform/key_sequence.h"

namespace attenuator::platform {

bool KeySequence::open(int byte) noexcept {
    lone_escape_ = false;
    if (byte == 0x1b) {
        state_ = State::escape;
    } else if (byte >= 0xc2 && byte <= 0xdf) {
        state_ = State::utf8;
        continuation_bytes_ = 1;
    } else if (byte >= 0xe0 && byte <= 0xef) {
        state_ = State::utf8;
        continuation_bytes_ = 2;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
        state_ = State::utf8;
        continuation_bytes_ = 3;
    } else {
        // 0x80 to 0xbf only continue a character, and 0xc0, 0xc1 and 0xf5 upward never occur in
        // UTF-8.
        state_ = State::none;  // a byte that no longer key can follow
    }
    return state_ != State::none;
}

KeySequence::Feed KeySequence::feed(int event) noexcept {
    const State state = state_;
    // Cleared first, so the key is over on every return unless a branch sets a state again.
    state_ = State::none;
    if (event == INPUT_IDLE) {
        lone_escape_ = state == State::escape;
        return Feed::complete;
    }
    if (event == INPUT_END) {
        lone_escape_ = state == State::escape;
        return Feed::ended;
    }
    switch (state) {
        case State::none:
            return Feed::ended;
        case State::escape:
            if (event == '[') {
                state_ = State::csi_first;
                return Feed::inside;
            }
            if (event == 'O') {
                state_ = State::ss3;
                return Feed::inside;
            }
            if (event == 0x1b) {
                lone_escape_ = true;
                return Feed::ended;
            }
            return Feed::complete;  // Alt with a key
        case State::csi_first:
            // Without this case '[' would count as the final byte and the 'A' would become a key
            // of its own.
            if (event == '[') {
                state_ = State::ss3;  // the Linux console's F1 ... F5: ESC [ [ A
                return Feed::inside;
            }
            [[fallthrough]];
        case State::csi:
            if (event >= 0x20 && event <= 0x3f) {
                state_ = State::csi;  // parameters and intermediates
                return Feed::inside;
            }
            // In ESC [ 2 4 ~ the digits stay inside and ~ (0x7e) completes the key.
            return event >= 0x40 && event <= 0x7e ? Feed::complete : Feed::ended;
        case State::ss3:
            return event >= 0x20 ? Feed::complete : Feed::ended;
        case State::utf8:
            if (event < 0x80 || event > 0xbf) {
                return Feed::ended;
            }
            // For 0xe2 0x82 0xac the count goes 2, 1, 0, and the last byte completes the key.
            if (--continuation_bytes_ > 0) {
                state_ = State::utf8;
                return Feed::inside;
            }
            return Feed::complete;
    }
    return Feed::ended;
}

}  // namespace attenuator::platform
