// One key at a question, as a state machine fed one input event at a time, and the echo of
// the key's code at the cursor.
#pragma once

#include <cstddef>

#include "platform/key_sequence.h"

namespace attenuator::platform {

// A key that delivers no single character (a cursor or function key, a UTF-8 character).
inline constexpr int KEY_WITHOUT_CHARACTER = 0;

class KeyDecoder {
  public:
    // Feeds a byte (0 ... 255) or an INPUT_ event. Returns the key's code once the key
    // is complete: its byte for a single-byte key, 27 for a lone ESC, KEY_WITHOUT_CHARACTER
    // for a key of several bytes; -1 while the key goes on. INPUT_END gives '\r', as if
    // Enter had been pressed, when no key has begun.
    int feed(int event) noexcept;

    bool in_key_sequence() const noexcept { return sequence_.active(); }

  private:
    KeySequence sequence_;
};

// Longest echo of one key code.
inline constexpr std::size_t KEY_ECHO_MAX = 2;

// The bytes that show key code at a cursor in column (the terminal's own column count),
// written into out; returns their count. CR returns to column 0, BS moves one column left
// but not past column 0, LF goes to the start of the next line, BEL rings, code 0 shows
// nothing, printable characters show themselves. Other control codes must not reach the
// terminal raw (ESC would begin a control sequence): they show in caret notation, "^C"
// for code 3 and "^?" for DEL; codes above 127 show as "?".
std::size_t key_echo(int code, std::size_t column, char* out) noexcept;

}  // namespace attenuator::platform
