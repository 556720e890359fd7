/*
 * Drives the editor with lists of events and checks the last step, the text left and the calls
 * made on the echo sink. edit() builds a fresh editor over a RecordingEcho, feeds it and returns
 * all three as an Outcome, while bytes() turns a string literal into events. A table covers the
 * default keys, a second test sets other keys, and a third watches in_key_sequence() on an editor
 * of its own. No terminal is needed, since the sink only appends to a string.
 */
#include "platform/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace attenuator::platform {
namespace {

// Writes down what the editor asks of the screen: the characters shown as they are, a
// take-back of n characters as <n>, the bell as \a, the line's end as \r, and the line
// shown again as [text].
class RecordingEcho final : public EchoSink {
  public:
    void show(std::string_view characters) override { echoed.append(characters); }
    void take_back(std::size_t count) override {
        // The sink is promised a count above 0, so the cases that erase on an empty line also
        // check that the editor makes no call there.
        EXPECT_GT(count, 0u);
        echoed += '<';
        echoed += std::to_string(count);
        echoed += '>';
    }
    void bell() override { echoed += '\a'; }
    void line_end() override { echoed += '\r'; }
    void show_again(std::string_view text) override {
        echoed += '[';
        echoed += text;
        echoed += ']';
    }
    std::string echoed;
};

// Holds copies of both strings, because text() points into an editor that is gone once edit()
// returns.
struct Outcome {
    LineEditor::Step step;
    std::string text;
    std::string echoed;
};

// Feeds events until a step other than more; INPUT_END when the events run out.
Outcome edit(const std::vector<int>& events, ControlKeys keys = {}) {
    RecordingEcho echo;
    // The table counts on room for exactly 17 characters: its 18th must ring the bell.
    LineEditor editor(17, echo, keys);
    LineEditor::Step step = LineEditor::Step::more;
    for (const int event : events) {
        step = editor.feed(event);
        // Checked after each event, so that an overrun shows even when later keys take the
        // characters back.
        EXPECT_LE(editor.count(), 17u);
        if (step != LineEditor::Step::more) {
            break;
        }
    }
    // A list without Enter still comes to an end: for "12" both bytes give more, then INPUT_END
    // gives end_of_input. After any other step nothing further is fed.
    if (step == LineEditor::Step::more) {
        step = editor.feed(INPUT_END);
    }
    return {step, editor.text(), echo.echoed};
}

std::vector<int> bytes(std::string_view keys) {
    std::vector<int> events;
    for (const char c : keys) {
        // A plain char may be signed, and 0xc3 would then arrive as -61 instead of a byte in 0 ...
        // 255.
        events.push_back(static_cast<unsigned char>(c));
    }
    return events;
}

// Each expected echo lists the sink calls in order. In the full-line case 17 of the 18 characters
// fit and the final 7 rings the bell; Ctrl-W takes back the 6 stored after the blank, <6>, and 89
// then fits, leaving "1234567890 89".
TEST(LineEditor, EditsOneLine) {
    using Step = LineEditor::Step;
    // Some literals are split after a hex escape because the escape takes in every hex digit that
    // follows: "\x7f0" would be one value too large for a char, not DEL and then 0.
    const struct {
        const char* name;
        std::vector<int> events;
        Step step;
        const char* text;
        const char* echoed;
    } cases[] = {
        {"enter ends the line", bytes("4.7\r"), Step::line_ended, "4.7", "4.7\r"},
        {"line feed ends the line too", bytes("5\n"), Step::line_ended, "5", "5\r"},
        {"empty line", bytes("\r"), Step::line_ended, "", "\r"},
        {"the 18th character rings the bell", bytes("123456789012345678\r"), Step::line_ended,
         "12345678901234567", "12345678901234567\a\r"},
        {"DEL takes back a character",
         bytes("12\x7f"
               "0\r"),
         Step::line_ended, "10", "12<1>0\r"},
        {"BS takes back a character", bytes("12\b0\r"), Step::line_ended, "10", "12<1>0\r"},
        {"backspace on an empty line does nothing",
         bytes("\x7f"
               "5\r"),
         Step::line_ended, "5", "5\r"},
        {"Ctrl-U takes back the whole answer",
         bytes("4.7 k\x15"
               "5\r"),
         Step::line_ended, "5", "4.7 k<5>5\r"},
        {"Ctrl-U on an empty line does nothing",
         bytes("\x15"
               "5\r"),
         Step::line_ended, "5", "5\r"},
        {"Ctrl-W takes back the last word", bytes("4.7 kOhm\x17\r"), Step::line_ended, "4.7 ",
         "4.7 kOhm<4>\r"},
        {"Ctrl-W takes the blanks behind the word with it", bytes("1 22  \x17\r"), Step::line_ended,
         "1 ", "1 22  <4>\r"},
        {"Ctrl-W on a single word empties the line",
         bytes("  12\x17"
               "3\r"),
         Step::line_ended, "  3", "  12<2>3\r"},
        {"Ctrl-W on blanks alone takes them all",
         bytes("   \x17"
               "3\r"),
         Step::line_ended, "3", "   <3>3\r"},
        {"Ctrl-W again takes the word before", bytes("1 2 3\x17\x17\r"), Step::line_ended, "1 ",
         "1 2 3<1><2>\r"},
        {"Ctrl-W on an empty line does nothing",
         bytes("\x17"
               "5\r"),
         Step::line_ended, "5", "5\r"},
        {"a full line takes keys again after Ctrl-W",
         bytes("1234567890 1234567\x17"
               "89\r"),
         Step::line_ended, "1234567890 89", "1234567890 123456\a<6>89\r"},
        {"cursor key swallowed", bytes("1\x1b[A2\r"), Step::line_ended, "12", "12\r"},
        {"function key with parameters", bytes("1\x1b[15~2\r"), Step::line_ended, "12", "12\r"},
        {"application cursor key", bytes("1\x1bOP2\r"), Step::line_ended, "12", "12\r"},
        {"Linux console F1", bytes("1\x1b[[A2\r"), Step::line_ended, "12", "12\r"},
        {"Alt with a key", bytes("1\x1bx2\r"), Step::line_ended, "12", "12\r"},
        {"lone ESC then idle", {'1', 0x1b, INPUT_IDLE, '2', '\r'}, Step::line_ended, "12", "12\r"},
        {"UTF-8 character refused whole",
         bytes("1\xc3\xa9"
               "2\r"),
         Step::line_ended, "12", "1\a2\r"},
        {"other control codes ignored",
         bytes("1\t\x01"
               "2\r"),
         Step::line_ended, "12", "12\r"},
        // Reaching the editor at all, Ctrl-C, Ctrl-Z and Ctrl-backslash are no signal keys.
        {"signal keys as bytes are ignored",
         bytes("1\x03\x1a\x1c"
               "2\r"),
         Step::line_ended, "12", "12\r"},
        {"after a suspension the line is shown again",
         {'1', '2', INPUT_RESUMED, '3', '\r'},
         Step::line_ended,
         "123",
         "12[12]3\r"},
        {"after a suspension on an empty line the line is shown again too",
         {INPUT_RESUMED, '3', '\r'},
         Step::line_ended,
         "3",
         "[]3\r"},
        {"Ctrl-D on an empty line", bytes("\x04"), Step::end_of_input, "", ""},
        {"Ctrl-D after text is ignored",
         bytes("1\x04"
               "2\r"),
         Step::line_ended, "12", "12\r"},
        {"input ends in the middle", bytes("12"), Step::end_of_input, "12", "12"},
        {"input ends inside a key", bytes("1\x1b["), Step::end_of_input, "1", "1"},
    };
    for (const auto& c : cases) {
        // No keys are passed, so the table also pins the ControlKeys defaults: 0x04, 0x15 and 0x17
        // must act as end of file, kill and word erase.
        const Outcome outcome = edit(c.events);
        // EXPECT lets the remaining cases run after a failure, and the name tells which one
        // failed.
        EXPECT_EQ(outcome.step, c.step) << c.name;
        EXPECT_EQ(outcome.text, c.text) << c.name;
        EXPECT_EQ(outcome.echoed, c.echoed) << c.name;
    }
}

TEST(LineEditor, UsesTheTerminalsOwnKeys) {
    ControlKeys keys;
    keys.end_of_file = 0x1a;  // Ctrl-Z
    keys.erase = 0x08;        // Ctrl-H
    keys.kill = 0x18;         // Ctrl-X
    // With no key to match, 0x17 falls through to the ignored control codes.
    keys.word_erase = 0;      // disabled
    // Ctrl-D is no longer the end, Ctrl-U and Ctrl-W are keys without a meaning, Ctrl-X
    // kills, Ctrl-Z ends only an empty line.
    const Outcome outcome = edit(bytes("\x04"
                                       "ab c\x15\x17\x08\x1a\x18\x1a"),
                                 keys);
    EXPECT_EQ(outcome.step, LineEditor::Step::end_of_input);
    EXPECT_EQ(outcome.text, "");
    // Ctrl-H takes the c, <1>, and leaves "ab " with its blank. The first Ctrl-Z finds text and
    // does nothing, Ctrl-X takes those 3 characters, <3>, and the second Ctrl-Z meets an empty
    // line. Ignored keys leave no mark here.
    EXPECT_EQ(outcome.echoed, "ab c<1><3>");

    // DEL and BS take a character back whatever the erase key is.
    EXPECT_EQ(edit(bytes("12\x7f\r"), keys).text, "1");
}

TEST(LineEditor, WantsIdleOnlyInsideAKey) {
    RecordingEcho echo;
    LineEditor editor(17, echo, ControlKeys{});
    EXPECT_FALSE(editor.in_key_sequence());
    // ESC may be a key by itself or the start of a longer one, so the editor has to wait for what
    // follows.
    editor.feed(0x1b);
    EXPECT_TRUE(editor.in_key_sequence());
    editor.feed('[');
    EXPECT_TRUE(editor.in_key_sequence());
    // The final byte closes the key at once, with no INPUT_IDLE needed.
    editor.feed('B');
    EXPECT_FALSE(editor.in_key_sequence());
}

}  // namespace
}  // namespace attenuator::platform
