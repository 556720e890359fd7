// Keys that send several bytes: the escape sequences of cursor and function keys, Alt with
// a key, and UTF-8 characters. Both the line input and the one-key input swallow such a
// key whole, so none of its bytes is taken for a key of its own.
#pragma once

namespace attenuator::platform {

// An input event besides the bytes 0 ... 255.
inline constexpr int INPUT_IDLE = -1;     // no further byte came within ESCAPE_WAIT_MS
inline constexpr int INPUT_END = -2;      // the input has ended for good
inline constexpr int INPUT_RESUMED = -3;  // the program continues after a suspension
// How long the rest of a key is awaited once its first byte has come.
inline constexpr int ESCAPE_WAIT_MS = 100;

class KeySequence {
  public:
    enum class Feed {
        inside,    // the event belongs to the key; more may follow
        complete,  // the event completed the key
        ended,     // the key ended before this event, which stands on its own
    };

    // Whether byte begins a key of several bytes (ESC, or a byte of 128 and above).
    static bool starts(int byte) noexcept { return byte == 0x1b || byte >= 0x80; }

    // Starts a key with its first byte; returns true when more bytes of it are to come,
    // false when that byte is already all of it.
    bool open(int byte) noexcept;
    Feed feed(int event) noexcept;
    bool active() const noexcept { return state_ != State::none; }
    // Whether the key that just ended was a lone ESC.
    bool lone_escape() const noexcept { return lone_escape_; }

  private:
    // ss3: one final byte to come; csi_first: just after ESC [.
    enum class State { none, escape, csi_first, csi, ss3, utf8 };
    State state_ = State::none;
    int continuation_bytes_ = 0;
    bool lone_escape_ = false;
};

}  // namespace attenuator::platform
