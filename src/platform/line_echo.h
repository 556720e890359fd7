// The echo of an answer line on a terminal that wraps long lines at its width: what the
// line editor shows, takes back or shows again, made into the bytes a terminal of the
// VT100 family understands. Nothing here touches a terminal: the bytes go to an output the
// caller passes in, so that tests can replay them on an emulated screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/line_editor.h"

namespace attenuator::platform {

// Where the bytes of an echo go.
class TerminalOutput {
  public:
    // Characters and the simple controls CR, BS and BEL, which the terminal shows or obeys
    // at its cursor.
    virtual void text(std::string_view bytes) = 0;
    // A control sequence after which the cursor stands behind column characters of the
    // line (counted from its start, not wrapped) and nothing stands behind it.
    virtual void control(std::string_view bytes, std::size_t column) = 0;

  protected:
    ~TerminalOutput() = default;
};

// What the echo may assume of the terminal.
struct TerminalLayout {
    int columns = 0;        // the window's width; 0 when unknown, taken as wide enough
    bool can_move = false;  // whether it obeys cursor moves and erasures (ESC [ A, C, J)
};

// The row of a line, counted from its first, where the cursor stands behind column
// characters: behind a character in the last column it waits there and wraps only with
// the next character, as terminals of the VT100 family do. Every echo leaves the cursor so,
// also when it goes back to such a column.
std::size_t cursor_row(std::size_t column, int columns) noexcept;

class LineEcho final : public EchoSink {
  public:
    // An echo for an answer typed behind prefix, the text that stands on the line before
    // it, with the cursor behind start_column characters of the line.
    LineEcho(TerminalOutput& out, std::string_view prefix, std::size_t start_column,
             TerminalLayout layout);

    // Writes the characters at the cursor; the terminal wraps them.
    void show(std::string_view characters) override;
    // Blanks the last count characters shown and leaves the cursor where the first of them
    // stood, on an earlier row when the line wrapped there (see cursor_row). Within one row
    // and on a terminal that cannot move its cursor: BS, blank, BS for each.
    void take_back(std::size_t count) override;
    void bell() override;
    // CR: the cursor goes to the start of the row it is on, as Enter did on the console.
    void line_end() override;
    // Shows the line anew from the start of the cursor's row: the prefix, then text.
    void show_again(std::string_view text) override;

  private:
    // The character shown in column of the line, or 0 when the echo does not know it.
    char character_at(std::size_t column) const noexcept;

    TerminalOutput& out_;
    std::string prefix_;
    std::size_t start_;
    std::string answer_;  // the characters shown behind the prefix
    TerminalLayout layout_;
};

// Takes a line off the screen: the cursor, behind column characters of what follows the
// CR that came back from returned_from (see TerminalLine), goes up to the line's first row
// and start, and everything from there to the end of the screen is erased. Writes nothing
// when the line is empty or the terminal cannot move its cursor.
void take_line_off(TerminalOutput& out, std::size_t column, std::size_t returned_from,
                   TerminalLayout layout);

}  // namespace attenuator::platform
