// What this program has put on the terminal's current line, so that the line can be shown
// again, gone back over or ended: the text before the cursor and the cursor's column.
//
// Columns are counted from the start of the line and are not wrapped at the window's
// width: a line of 65 characters on a window of 60 columns has its cursor in column 65,
// on the second row the line takes. Every member is async-signal-safe (no allocation, no
// locks), so a signal handler may end the line.
#pragma once

#include <cstddef>
#include <string_view>

namespace attenuator::platform {

class TerminalLine {
  public:
    // The most bytes of text kept; a longer line is still counted in columns.
    static constexpr std::size_t TEXT_MAX = 256;

    // Bytes the terminal shows at its cursor: printable characters (UTF-8 sequences count
    // as one column), CR (to the line's start), LF (to a new line), BS (one column back),
    // TAB (to the next multiple of 8). BEL and other control codes take no column.
    void note(std::string_view bytes) noexcept;

    // A control sequence has left the cursor behind column characters of the line and
    // erased what stood behind it.
    void moved(std::size_t column) noexcept;

    std::size_t column() const noexcept { return column_; }

    // The furthest column that a CR took the cursor back from, to the start of the row it
    // was on: the line's rows above the cursor are those that many characters take, and
    // those of column() below them. 0 when no CR came since the line began or since a
    // control sequence moved the cursor.
    std::size_t returned_from() const noexcept { return returned_from_; }

    // Whether the line shows anything: the cursor is behind text, or a CR took it back to
    // the start of a line that has text.
    bool holds_text() const noexcept { return column_ > 0 || returned_from_ > 0; }

    // The text before the cursor, or an empty text when it did not fit into TEXT_MAX.
    std::string_view text() const noexcept;

  private:
    void take_line_start() noexcept;

    char text_[TEXT_MAX] = {};
    std::size_t text_size_ = 0;
    bool text_complete_ = true;
    std::size_t column_ = 0;
    std::size_t returned_from_ = 0;
};

}  // namespace attenuator::platform
