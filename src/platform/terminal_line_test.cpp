/*
 * Feeds bytes to a TerminalLine and checks the cursor's column, the column a CR left and the text
 * before the cursor. The table's cases each need one call of note; the later tests carry one
 * object through several calls, so each check depends on the steps before it.
 */
#include "platform/terminal_line.h"

#include <gtest/gtest.h>

#include <string>

namespace attenuator::platform {
namespace {

TEST(TerminalLine, FollowsTheCursorThroughTextAndSimpleControls) {
    const struct {
        const char* name;
        std::string bytes;
        std::size_t column;
        std::size_t returned_from;
        // Only what stands before the cursor, so it is empty after a CR although the screen still
        // shows the line.
        const char* text;
    } cases[] = {
        {"characters", "Enter:  ", 8, 0, "Enter:  "},
        {"a line feed starts a new line", "report\nnext", 4, 0, "next"},
        {"CR goes back to the start", "prompt: 25\r", 0, 10, ""},
        {"a prompt written over the old one", "prompt: 25\rprompt: ", 8, 10, "prompt: "},
        {"a second CR keeps the row it left", "prompt: 25\r\r", 0, 10, ""},
        {"a shorter line returned over a longer one", "prompt: 25\rp\r", 0, 10, ""},
        {"a longer line returned over a shorter one", "p\rprompt: 25\r", 0, 10, ""},
        {"a line feed after CR", "prompt: 25\r\n", 0, 0, ""},
        {"BS, blank, BS takes a character back", "12\b \b", 1, 0, "1"},
        {"BS stops at the line's start", "\b\bx", 1, 0, "x"},
        {"TAB to the next multiple of 8", "ab\tc", 9, 0, "ab\tc"},
        {"BEL and form feed take no column", "\a\fab", 2, 0, "ab"},
        {"a UTF-8 character is one column", "\xc3\xa9x", 2, 0, "\xc3\xa9x"},
        {"unwrapped beyond any width", std::string(300, 'x') + "\r", 0, 300, ""},
    };
    for (const auto& c : cases) {
        // A new line for each case, so that no column or text carries over.
        TerminalLine line;
        line.note(c.bytes);
        EXPECT_EQ(line.column(), c.column) << c.name;
        EXPECT_EQ(line.returned_from(), c.returned_from) << c.name;
        EXPECT_EQ(line.text(), c.text) << c.name;
    }
}

TEST(TerminalLine, TellsWhetherTheLineShowsAnything) {
    TerminalLine line;
    EXPECT_FALSE(line.holds_text());
    line.note("Another run (y/n) ? ");
    EXPECT_TRUE(line.holds_text());
    // The column is now 0, so the answer rests on returned_from_ alone, which holds 20.
    line.note("\r");  // Enter at the question: the cursor at the start of a full line
    EXPECT_TRUE(line.holds_text());
    line.note("\n");
    EXPECT_FALSE(line.holds_text());
    line.note("x");
    // Unlike a CR, this clears returned_from_ as well, so nothing counts as shown.
    line.moved(0);  // the line taken off the screen
    EXPECT_FALSE(line.holds_text());
}

TEST(TerminalLine, TakesMovesOfTheCursorFromControlSequences) {
    TerminalLine line;
    line.note("Enter:  12345");
    line.moved(9);  // back over three characters, on an earlier row of a narrow window
    EXPECT_EQ(line.column(), 9u);
    EXPECT_EQ(line.text(), "Enter:  1");
    // The digit takes the column from 9 to 10, and the CR records that 10.
    line.note("9\r");
    EXPECT_EQ(line.returned_from(), 10u);
    line.moved(0);
    EXPECT_EQ(line.returned_from(), 0u);
    EXPECT_EQ(line.column(), 0u);
}

TEST(TerminalLine, GivesNoTextThatDidNotFit) {
    TerminalLine line;
    // 256 bytes are kept and the last is only counted, so the text is withheld whole while the
    // column reaches 257.
    line.note(std::string(TerminalLine::TEXT_MAX + 1, 'x'));
    EXPECT_EQ(line.text(), "");
    EXPECT_EQ(line.column(), TerminalLine::TEXT_MAX + 1);
    // The CR empties the kept text and marks it complete again, so a line that overflowed doesn't
    // spoil the next text.
    line.note("\rprompt");
    EXPECT_EQ(line.text(), "prompt");
}

}  // namespace
}  // namespace attenuator::platform
