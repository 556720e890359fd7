#include "platform/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace attenuator::platform {
namespace {

class RecordingEcho final : public EchoSink {
  public:
    void echo(std::string_view bytes) override { echoed.append(bytes); }
    std::string echoed;
};

struct Outcome {
    LineEditor::Step step;
    std::string text;
    std::string echoed;
};

// Feeds events until a step other than more; INPUT_END when the events run out.
Outcome edit(const std::vector<int>& events) {
    RecordingEcho echo;
    LineEditor editor(17, echo, ControlKeys{});
    LineEditor::Step step = LineEditor::Step::more;
    for (const int event : events) {
        step = editor.feed(event);
        EXPECT_LE(editor.count(), 17u);
        if (step != LineEditor::Step::more) {
            break;
        }
    }
    if (step == LineEditor::Step::more) {
        step = editor.feed(INPUT_END);
    }
    return {step, editor.text(), echo.echoed};
}

std::vector<int> bytes(std::string_view keys) {
    std::vector<int> events;
    for (const char c : keys) {
        events.push_back(static_cast<unsigned char>(c));
    }
    return events;
}

TEST(LineEditor, EditsOneLine) {
    using Step = LineEditor::Step;
    const struct {
        const char* name;
        std::vector<int> events;
        Step step;
        const char* text;
        const char* echoed;
    } cases[] = {
        {"enter echoes a bare CR", bytes("4.7\r"), Step::line_ended, "4.7", "4.7\r"},
        {"line feed ends the line too", bytes("5\n"), Step::line_ended, "5", "5\r"},
        {"empty line", bytes("\r"), Step::line_ended, "", "\r"},
        {"the 18th character rings the bell", bytes("123456789012345678\r"), Step::line_ended,
         "12345678901234567", "12345678901234567\a\r"},
        {"DEL takes back a character",
         bytes("12\x7f"
               "0\r"),
         Step::line_ended, "10", "12\b \b0\r"},
        {"BS takes back a character", bytes("12\b0\r"), Step::line_ended, "10", "12\b \b0\r"},
        {"backspace on an empty line does nothing",
         bytes("\x7f"
               "5\r"),
         Step::line_ended, "5", "5\r"},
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
        {"after a suspension the text is shown again",
         {'1', '2', INPUT_RESUMED, '3', '\r'},
         Step::line_ended,
         "123",
         "12123\r"},
        {"Ctrl-D on an empty line", bytes("\x04"), Step::end_of_input, "", ""},
        {"Ctrl-D after text is ignored",
         bytes("1\x04"
               "2\r"),
         Step::line_ended, "12", "12\r"},
        {"input ends in the middle", bytes("12"), Step::end_of_input, "12", "12"},
        {"input ends inside a key", bytes("1\x1b["), Step::end_of_input, "1", "1"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = edit(c.events);
        EXPECT_EQ(outcome.step, c.step) << c.name;
        EXPECT_EQ(outcome.text, c.text) << c.name;
        EXPECT_EQ(outcome.echoed, c.echoed) << c.name;
    }
}

TEST(LineEditor, UsesTheTerminalsOwnKeys) {
    RecordingEcho echo;
    ControlKeys keys;
    keys.end_of_file = 0x1a;  // Ctrl-Z
    keys.erase = 0x15;        // Ctrl-U
    LineEditor editor(17, echo, keys);
    EXPECT_EQ(editor.feed(0x04), LineEditor::Step::more);  // Ctrl-D is no longer the end
    editor.feed('a');
    editor.feed('b');
    EXPECT_EQ(editor.feed(0x15), LineEditor::Step::more);
    EXPECT_STREQ(editor.text(), "a");
    EXPECT_EQ(editor.feed(0x1a), LineEditor::Step::more);  // not on an empty line
    editor.feed(0x7f);
    EXPECT_EQ(editor.feed(0x1a), LineEditor::Step::end_of_input);
    EXPECT_EQ(echo.echoed, "ab\b \b\b \b");
}

TEST(LineEditor, WantsIdleOnlyInsideAKey) {
    RecordingEcho echo;
    LineEditor editor(17, echo, ControlKeys{});
    EXPECT_FALSE(editor.in_key_sequence());
    editor.feed(0x1b);
    EXPECT_TRUE(editor.in_key_sequence());
    editor.feed('[');
    EXPECT_TRUE(editor.in_key_sequence());
    editor.feed('B');
    EXPECT_FALSE(editor.in_key_sequence());
}

}  // namespace
}  // namespace attenuator::platform
