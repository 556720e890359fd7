#include "platform/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "exit_status.h"
#include "platform/console.h"
#include "platform/input_bytes.h"
#include "platform/key_decoder.h"
#include "platform/line_echo.h"
#include "platform/line_editor.h"
#include "platform/terminal.h"

namespace attenuator::platform {
namespace {

// Standard input: nothing else in the program reads it.
class StandardInput final : public ByteSource {
  public:
    ssize_t read(char* buffer, std::size_t size) noexcept override {
        return ::read(STDIN_FILENO, buffer, size);
    }
    int wait(int timeout_ms) noexcept override {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        return ::poll(&input, 1, timeout_ms);
    }
    bool take_resumed() noexcept override { return platform::take_resumed(); }
};

StandardInput standard_input;
InputBytes input(standard_input);

[[noreturn]] void input_failed(int error) {
    flush_output();
    write_error_line("attenuator: cannot read standard input: ", std::strerror(error));
    end_program(EXIT_STATUS_INPUT_FAILED);
}

// The next input event; a failed read ends the program here.
int next_event(int timeout_ms) {
    const int event = input.next(timeout_ms);
    if (event == INPUT_END && input.error() != 0) {
        input_failed(input.error());
    }
    return event;
}

// The next line of a pipe or a file: its first capacity characters go to text, the rest
// of the line is dropped. False at end of input with nothing read.
bool read_plain_line(char* text, std::size_t capacity, std::size_t& count) {
    count = 0;
    bool any = false;
    for (;;) {
        const int byte = next_event(WAIT_FOREVER);
        if (byte == INPUT_END) {
            return any;
        }
        any = true;
        if (byte == '\n') {
            return true;
        }
        if (count < capacity) {
            text[count++] = static_cast<char>(byte);
        }
    }
}

// An echo that continues the terminal's line where the cursor stands.
LineEcho echo_on_terminal() {
    return LineEcho(terminal_output(), terminal_line_text(), terminal_column(), terminal_layout());
}

bool read_terminal_line(char* text, std::size_t capacity, std::size_t& count) {
    // The terminal waits for the user: all that was written must be visible first.
    flush_output();
    if (!output_reaches_terminal()) {
        // The prompts go to a file: the line holds only earlier echoes, which go, so that
        // the answer shows alone. (With the prompts on the terminal a refused answer is
        // taken off when it is refused, before the prompt is written again: an erase here
        // could come before a piped prompt reaches the screen and wipe the answered line.)
        take_terminal_line_off();
    }
    LineEcho echo = echo_on_terminal();
    LineEditor editor(capacity, echo, control_keys());
    RawMode raw(SignalKeys::as_found);
    for (;;) {
        const int event = next_event(editor.in_key_sequence() ? ESCAPE_WAIT_MS : WAIT_FOREVER);
        switch (editor.feed(event)) {
            case LineEditor::Step::more:
                break;
            case LineEditor::Step::line_ended:
                count = editor.count();
                std::memcpy(text, editor.text(), count);
                return true;
            case LineEditor::Step::end_of_input:
                return false;
        }
    }
}

}  // namespace

bool read_answer_line(unsigned char* buffer) {
    const std::size_t capacity = buffer[0] > 0 ? buffer[0] - 1u : 0u;
    char* text = reinterpret_cast<char*>(buffer + 2);
    std::size_t count = 0;
    const bool got_line = input_is_terminal() ? read_terminal_line(text, capacity, count)
                                              : read_plain_line(text, capacity, count);
    if (!got_line) {
        return false;
    }
    buffer[1] = static_cast<unsigned char>(count);
    text[count] = '\r';
    return true;
}

void take_back_answer() {
    if (input_is_terminal()) {
        take_terminal_line_off();
    }
}

int read_key() {
    if (!input_is_terminal()) {
        char first = '\r';
        std::size_t count = 0;
        read_plain_line(&first, 1, count);
        return count == 1 ? static_cast<unsigned char>(first) : '\r';
    }
    flush_output();
    LineEcho echo = echo_on_terminal();
    KeyDecoder decoder;
    RawMode raw(SignalKeys::suspend_only);
    for (;;) {
        const int event = next_event(decoder.in_key_sequence() ? ESCAPE_WAIT_MS : WAIT_FOREVER);
        if (event == INPUT_RESUMED) {
            echo.show_again({});
            continue;
        }
        const int key = decoder.feed(event);
        if (key >= 0) {
            return key;
        }
    }
}

void echo_key(int code) {
    if (!input_is_terminal()) {
        return;
    }
    char bytes[KEY_ECHO_MAX];
    write_terminal(std::string_view(bytes, key_echo(code, terminal_column(), bytes)));
}

}  // namespace attenuator::platform
