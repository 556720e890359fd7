#include "platform/line_echo.h"

namespace attenuator::platform {
namespace {

constexpr std::string_view CURSOR_UP = "A";
constexpr std::string_view CURSOR_FORWARD = "C";
constexpr std::string_view ERASE_BELOW = "\x1b[J";

// ESC [ count final; nothing for a count of 0, which the terminal would take as 1.
void append_move(std::string& bytes, std::size_t count, std::string_view final_byte) {
    if (count > 0) {
        bytes += "\x1b[";
        bytes += std::to_string(count);
        bytes += final_byte;
    }
}

}  // namespace

std::size_t cursor_row(std::size_t column, int columns) noexcept {
    if (columns <= 0 || column == 0) {
        return 0;
    }
    return (column - 1) / static_cast<std::size_t>(columns);
}

LineEcho::LineEcho(TerminalOutput& out, std::string_view prefix, std::size_t start_column,
                   TerminalLayout layout)
    : out_(out), prefix_(prefix), start_(start_column), layout_(layout) {}

char LineEcho::character_at(std::size_t column) const noexcept {
    if (column >= start_) {
        return answer_[column - start_];
    }
    return prefix_.size() == start_ ? prefix_[column] : '\0';
}

void LineEcho::show(std::string_view characters) {
    out_.text(characters);
    answer_ += characters;
}

void LineEcho::take_back(std::size_t count) {
    if (count > answer_.size()) {
        count = answer_.size();
    }
    const std::size_t from = start_ + answer_.size();
    const std::size_t to = from - count;
    const auto width = static_cast<std::size_t>(layout_.columns > 0 ? layout_.columns : 0);
    // Behind the last column the cursor still stands on that column, where BS would miss
    // the character; BS never goes up a row; and a BS to the start of a wrapped row leaves
    // the cursor there, not behind the row above.
    const bool within_row = width == 0 || (from % width != 0 && from / width == to / width &&
                                           (to % width != 0 || to == 0));
    if (within_row || !layout_.can_move) {
        std::string bytes;
        for (std::size_t i = 0; i < count; ++i) {
            bytes += "\b \b";
        }
        out_.text(bytes);
        answer_.resize(answer_.size() - count);
        return;
    }
    std::string bytes = "\r";
    append_move(bytes, cursor_row(from, layout_.columns) - to / width, CURSOR_UP);
    const char before = to > 0 ? character_at(to - 1) : '\0';
    answer_.resize(answer_.size() - count);
    if (to % width != 0 || before == '\0') {
        append_move(bytes, to % width, CURSOR_FORWARD);
        bytes += ERASE_BELOW;
        out_.control(bytes, to);
        return;
    }
    // Back to a row's start: the rest goes, and the character before is written again in
    // the last column of the row above, so that the cursor waits behind it as it did when
    // that character was typed.
    bytes += ERASE_BELOW;
    append_move(bytes, 1, CURSOR_UP);
    append_move(bytes, width - 1, CURSOR_FORWARD);
    out_.control(bytes, to - 1);
    out_.text(std::string_view(&before, 1));
}

void LineEcho::bell() {
    out_.text("\a");
}

void LineEcho::line_end() {
    out_.text("\r");
}

void LineEcho::show_again(std::string_view text) {
    out_.control(layout_.can_move ? std::string("\r") + std::string(ERASE_BELOW) : "\r", 0);
    out_.text(prefix_);
    out_.text(text);
    start_ = prefix_.size();
    answer_ = text;
}

void take_line_off(TerminalOutput& out, std::size_t column, std::size_t returned_from,
                   TerminalLayout layout) {
    if (!layout.can_move || (column == 0 && returned_from == 0)) {
        return;
    }
    std::string bytes = "\r";
    append_move(bytes,
                cursor_row(returned_from, layout.columns) + cursor_row(column, layout.columns),
                CURSOR_UP);
    bytes += ERASE_BELOW;
    out.control(bytes, 0);
}

}  // namespace attenuator::platform
