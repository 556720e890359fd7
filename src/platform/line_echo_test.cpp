// The echo's bytes replayed on a real terminal emulator (libvterm) at several widths: the
// screen must show the prompt and the answer, wrapped as the terminal wraps them, and the
// cursor behind the answer, after every key.
#include "platform/line_echo.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/line_editor.h"
#include "test_seed.h"

namespace attenuator::platform {
namespace {

// The attenuation prompt: 45 characters, so it ends exactly at the margin of a window 45,
// 15 or 9 columns wide.
constexpr std::string_view PROMPT = "Enter attenuation per step in dB          :  ";
constexpr int SCREEN_ROWS = 24;

struct Position {
    int row = 0;
    int column = 0;
    bool operator==(const Position&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Position& position) {
    return out << "(" << position.row << "," << position.column << ")";
}

// A screen of SCREEN_ROWS rows, fed the echo's bytes.
class EmulatedScreen final : public TerminalOutput {
  public:
    explicit EmulatedScreen(int columns) : columns_(columns) {
        vterm_ = vterm_new(SCREEN_ROWS, columns);
        vterm_set_utf8(vterm_, 1);
        screen_ = vterm_obtain_screen(vterm_);
        vterm_screen_reset(screen_, 1);
    }
    ~EmulatedScreen() { vterm_free(vterm_); }
    EmulatedScreen(const EmulatedScreen&) = delete;
    EmulatedScreen& operator=(const EmulatedScreen&) = delete;

    void text(std::string_view bytes) override { feed(bytes); }
    void control(std::string_view bytes, std::size_t column) override {
        feed(bytes);
        controls.push_back(column);
    }
    void feed(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

    std::string row(int index) const {
        std::string text;
        for (int column = 0; column < columns_; ++column) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{index, column}, &cell);
            text += cell.chars[0] == 0 ? ' ' : static_cast<char>(cell.chars[0]);
        }
        return text;
    }
    Position cursor() const {
        VTermPos position{};
        vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
        return {position.row, position.col};
    }

    // The columns that control() was told, one per call.
    std::vector<std::size_t> controls;

  private:
    int columns_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
};

// Whether the screen shows line from first_row on, wrapped at the width, nothing on the
// rows below, and the cursor behind it.
::testing::AssertionResult shows_line(const EmulatedScreen& screen, int columns, int first_row,
                                      const std::string& line) {
    const auto width = static_cast<std::size_t>(columns);
    for (int row = first_row; row < SCREEN_ROWS; ++row) {
        const std::size_t from = static_cast<std::size_t>(row - first_row) * width;
        std::string expected = from < line.size() ? line.substr(from, width) : "";
        expected.resize(width, ' ');
        if (screen.row(row) != expected) {
            return ::testing::AssertionFailure() << "row " << row << " shows \"" << screen.row(row)
                                                 << "\", expected \"" << expected << "\"";
        }
    }
    // Behind a character in the last column the cursor waits on that column.
    const int size = static_cast<int>(line.size());
    const Position behind = size > 0 && size % columns == 0
                                ? Position{first_row + size / columns - 1, columns - 1}
                                : Position{first_row + size / columns, size % columns};
    if (screen.cursor() != behind) {
        return ::testing::AssertionFailure()
               << "cursor at " << screen.cursor() << ", expected " << behind;
    }
    return ::testing::AssertionSuccess();
}

class LineEchoWidth : public ::testing::TestWithParam<int> {};

TEST_P(LineEchoWidth, ShowsEveryEditOverTheRowsTheLineTakes) {
    const int columns = GetParam();
    const std::uint64_t seed = testing::test_seed("LineEchoWidth keys", 20261222);
    std::mt19937_64 random(seed + static_cast<std::uint64_t>(columns));
    // Keys: characters, blanks (for Ctrl-W), Backspace, Ctrl-U, Ctrl-W; Enter ends a line.
    const std::string keys = "0123456789.e  \x7f\x7f\x7f\x15\x17\x17";
    std::uniform_int_distribution<std::size_t> pick(0, keys.size() - 1);

    for (int line_number = 0; line_number < 40; ++line_number) {
        EmulatedScreen screen(columns);
        const int first_row = 1;
        screen.feed("\r\n");
        screen.text(PROMPT);
        LineEcho echo(screen, PROMPT, PROMPT.size(), TerminalLayout{columns, true});
        LineEditor editor(17, echo, ControlKeys{});
        std::string typed;
        for (int key = 0; key < 60; ++key) {
            const char c = keys[pick(random)];
            typed += c;
            editor.feed(static_cast<unsigned char>(c));
            ASSERT_TRUE(shows_line(screen, columns, first_row, std::string(PROMPT) + editor.text()))
                << "keys " << ::testing::PrintToString(typed);
        }
    }
}

TEST_P(LineEchoWidth, TakesARefusedLineOffOverAllItsRows) {
    const int columns = GetParam();
    for (const std::string answer : {"", "2", "25.00000000000000"}) {
        EmulatedScreen screen(columns);
        screen.feed("above\r\n");
        screen.text(PROMPT);
        LineEcho echo(screen, PROMPT, PROMPT.size(), TerminalLayout{columns, true});
        echo.show(answer);
        echo.line_end();
        take_line_off(screen, 0, PROMPT.size() + answer.size(), TerminalLayout{columns, true});
        EXPECT_EQ(screen.row(0).substr(0, 5), "above") << answer;
        EXPECT_TRUE(shows_line(screen, columns, 1, "")) << "answer \"" << answer << "\"";
        // The prompt asked again stands where the old one began.
        screen.text(PROMPT);
        EXPECT_TRUE(shows_line(screen, columns, 1, std::string(PROMPT))) << answer;
    }
}

TEST_P(LineEchoWidth, TakesALineOffFromBehindItsText) {
    const int columns = GetParam();
    EmulatedScreen screen(columns);
    screen.feed("above\r\n");
    const std::string echoes = "100nn";
    screen.text(echoes);
    take_line_off(screen, echoes.size(), 0, TerminalLayout{columns, true});
    EXPECT_TRUE(shows_line(screen, columns, 1, ""));
    EXPECT_EQ(screen.row(0).substr(0, 5), "above");
}

TEST_P(LineEchoWidth, ShowsTheLineAgainWhereTheCursorIsAfterASuspension) {
    const int columns = GetParam();
    EmulatedScreen screen(columns);
    screen.text(PROMPT);
    LineEcho echo(screen, PROMPT, PROMPT.size(), TerminalLayout{columns, true});
    LineEditor editor(17, echo, ControlKeys{});
    for (const char c : std::string("1234567890123")) {
        editor.feed(c);
    }
    // The shell's lines while the program was stopped, and the cursor on a fresh line.
    screen.feed("\r\n[1]+  Stopped\r\n$ fg\r\n");
    const int first_row = screen.cursor().row;
    editor.feed(INPUT_RESUMED);
    EXPECT_TRUE(shows_line(screen, columns, first_row, std::string(PROMPT) + "1234567890123"));
    // Editing goes on over the line as shown now.
    for (const char c : std::string("\x17"
                                    "7")) {
        editor.feed(c);
    }
    EXPECT_TRUE(shows_line(screen, columns, first_row, std::string(PROMPT) + "7"));
}

INSTANTIATE_TEST_SUITE_P(Widths, LineEchoWidth, ::testing::Values(80, 60, 50, 47, 45, 20, 15, 9),
                         [](const auto& param_info) {
                             return std::to_string(param_info.param) + "Columns";
                         });

TEST(LineEcho, UsesBackspaceWithinARowAndTellsTheColumnOfEachMove) {
    EmulatedScreen screen(20);
    screen.text("abcde");
    LineEcho echo(screen, "abcde", 5, TerminalLayout{20, true});
    echo.show("fghijklmnopqrstuvwxyz");  // 26 characters: on the second row
    echo.take_back(2);                   // within the row
    EXPECT_TRUE(screen.controls.empty());
    echo.take_back(4);  // to the start of the second row: behind the first row's last one
    EXPECT_EQ(screen.controls, std::vector<std::size_t>{19});
    EXPECT_TRUE(shows_line(screen, 20, 0, "abcdefghijklmnopqrst"));
    screen.controls.clear();
    echo.take_back(1);  // behind the last column: a move, not a backspace
    EXPECT_EQ(screen.controls, std::vector<std::size_t>{19});
    EXPECT_TRUE(shows_line(screen, 20, 0, "abcdefghijklmnopqrs"));
    screen.controls.clear();
    echo.show("tu");
    echo.take_back(16);  // back to the first row, from the second
    EXPECT_EQ(screen.controls, std::vector<std::size_t>{5});
    EXPECT_TRUE(shows_line(screen, 20, 0, "abcde"));
}

TEST(LineEcho, OnATerminalThatCannotMoveUsesOnlyControlsEveryTerminalKnows) {
    struct Bytes final : TerminalOutput {
        void text(std::string_view bytes) override { written += bytes; }
        void control(std::string_view bytes, std::size_t) override { written += bytes; }
        std::string written;
    } out;
    LineEcho echo(out, "p: ", 3, TerminalLayout{10, false});
    echo.show("1234567");
    echo.take_back(2);
    echo.bell();
    echo.show_again("12345");
    echo.line_end();
    take_line_off(out, 0, 8, TerminalLayout{10, false});
    EXPECT_EQ(out.written, "1234567\b \b\b \b\a\rp: 12345\r");
}

TEST(CursorRow, CountsRowsAsTheTerminalWrapsThem) {
    EXPECT_EQ(cursor_row(0, 20), 0u);
    EXPECT_EQ(cursor_row(19, 20), 0u);
    EXPECT_EQ(cursor_row(20, 20), 0u);  // waiting on the last column
    EXPECT_EQ(cursor_row(21, 20), 1u);
    EXPECT_EQ(cursor_row(65, 60), 1u);
    EXPECT_EQ(cursor_row(1000, 0), 0u);  // width unknown: one row
}

}  // namespace
}  // namespace attenuator::platform
