#include "platform/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/line_editor.h"
#include "platform/terminal.h"

namespace attenuator::platform {
namespace {

constexpr int WAIT_FOREVER = -1;

// Standard input, read ahead in blocks: nothing else in the program reads it.
class InputBytes {
  public:
    // The next byte; INPUT_IDLE when timeout_ms passes without one; INPUT_RESUMED when the
    // wait was broken off by a suspension; INPUT_END at end of file or on a read error (a
    // terminal that has gone away).
    int next(int timeout_ms) {
        while (position_ == size_) {
            if (ended_) {
                return INPUT_END;
            }
            const int event = fill(timeout_ms);
            if (event != 0) {
                return event;
            }
        }
        return static_cast<unsigned char>(buffer_[position_++]);
    }

  private:
    // Reads what has come: 0 when bytes are there, otherwise the event that came instead.
    int fill(int timeout_ms) {
        for (;;) {
            ssize_t got = 0;
            if (timeout_ms != WAIT_FOREVER) {
                pollfd input{STDIN_FILENO, POLLIN, 0};
                got = ::poll(&input, 1, timeout_ms);
                if (got == 0) {
                    return INPUT_IDLE;
                }
            }
            if (got >= 0) {
                got = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
            }
            if (got < 0 && errno == EINTR) {
                if (take_resumed()) {
                    return INPUT_RESUMED;
                }
                continue;
            }
            if (got <= 0) {
                ended_ = true;
                return INPUT_END;
            }
            position_ = 0;
            size_ = static_cast<std::size_t>(got);
            return 0;
        }
    }

    char buffer_[512];
    std::size_t position_ = 0;
    std::size_t size_ = 0;
    bool ended_ = false;
};

InputBytes input;

class TerminalEcho final : public EchoSink {
  public:
    void echo(std::string_view bytes) override { write_terminal(bytes); }
};

// The next line of a pipe or a file: its first capacity characters go to text, the rest
// of the line is dropped. False at end of input with nothing read.
bool read_plain_line(char* text, std::size_t capacity, std::size_t& count) {
    count = 0;
    bool any = false;
    for (;;) {
        const int byte = input.next(WAIT_FOREVER);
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

// The terminal waits for the user: make sure all that was written is visible first.
void prepare_terminal_read() {
    flush_output();
}

bool read_terminal_line(char* text, std::size_t capacity, std::size_t& count) {
    prepare_terminal_read();
    // What a longer refused answer left on the line goes. Not when standard output is a
    // pipe (attenuator | tee log): the prompt may reach the screen only after the erase,
    // which would then wipe the answered line above.
    if (!output_is_pipe()) {
        erase_to_end_of_line();
    }
    TerminalEcho echo;
    LineEditor editor(capacity, echo, control_keys());
    RawMode raw(SignalKeys::as_found);
    for (;;) {
        const int event = input.next(editor.in_key_sequence() ? ESCAPE_WAIT_MS : WAIT_FOREVER);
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

bool buffered_keyboard_input(unsigned char* buffer) {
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

int direct_console_input() {
    if (!input_is_terminal()) {
        char first = '\r';
        std::size_t count = 0;
        read_plain_line(&first, 1, count);
        return count == 1 ? static_cast<unsigned char>(first) : '\r';
    }
    prepare_terminal_read();
    KeyDecoder decoder;
    RawMode raw(SignalKeys::as_bytes);
    for (;;) {
        const int key =
            decoder.feed(input.next(decoder.in_key_sequence() ? ESCAPE_WAIT_MS : WAIT_FOREVER));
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
