/*
 * Sorts standard output once, in console_init, into terminal, pipe or socket, or anything else,
 * and later writes follow those flags. Terminal text goes straight out; the rest collects in
 * block, which write_output empties whenever it fills and the flush functions empty in between or
 * at the end. Until console_init has run the flags are false, so output is buffered. A failed
 * write to standard output leaves through output_failed, while failures on standard error are
 * dropped.
 */
#include "platform/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "exit_status.h"
#include "platform/retried_calls.h"
#include "platform/spooler_job.h"
#include "platform/terminal.h"

namespace attenuator::platform {
namespace {

constexpr std::size_t BLOCK_SIZE = 512;

bool output_is_terminal = false;
bool output_is_fifo = false;
bool error_is_terminal = false;
// The block being filled when standard output is not a terminal. Static, so that a
// signal handler can write it out without touching anything else.
char block[BLOCK_SIZE];
// Bytes of block in use, below BLOCK_SIZE whenever write_output returns, so there is room for the
// next call.
volatile std::size_t pending = 0;

// Leaves by _exit rather than end_program, whose flush would write to the failed output again.
[[noreturn]] void output_failed(int error) {
    end_job();
    restore_terminal();
    write_error_line("attenuator: cannot write standard output: ", std::strerror(error));
    end_terminal_line();
    _exit(EXIT_STATUS_OUTPUT_FAILED);
}

void write_block(std::string_view bytes) {
    if (!write_all(STDOUT_FILENO, bytes)) {
        output_failed(errno);
    }
}

}  // namespace

void console_init() noexcept {
    output_is_terminal = ::isatty(STDOUT_FILENO) == 1;
    struct stat output {};
    output_is_fifo = ::fstat(STDOUT_FILENO, &output) == 0 &&
                     (S_ISFIFO(output.st_mode) || S_ISSOCK(output.st_mode));
    error_is_terminal = ::isatty(STDERR_FILENO) == 1;
}

bool output_reaches_terminal() noexcept {
    return output_is_terminal || output_is_fifo;
}

void write_output(std::string_view text) {
    if (output_is_terminal) {
        note_terminal_output(text);
        write_block(text);
        return;
    }
    if (output_is_fifo) {
        note_terminal_output(text);
    }
    // With 500 bytes pending, a text of 600 is taken as 12, 512 and 76: two blocks go out and 76
    // bytes stay pending.
    while (!text.empty()) {
        const std::size_t room = BLOCK_SIZE - pending;
        const std::size_t taken = text.size() < room ? text.size() : room;
        std::memcpy(block + pending, text.data(), taken);
        pending = pending + taken;
        text.remove_prefix(taken);
        if (pending == BLOCK_SIZE) {
            write_block({block, BLOCK_SIZE});
            pending = 0;
        }
    }
}

void flush_output() {
    if (pending > 0) {
        const std::size_t size = pending;
        // Cleared before the write, so a signal handler flushing meanwhile does not send the same
        // bytes again.
        pending = 0;
        write_block({block, size});
    }
}

void flush_output_from_signal() noexcept {
    const std::size_t size = pending;
    pending = 0;
    write_all(STDOUT_FILENO, {block, size});
}

void write_error(std::string_view text) noexcept {
    if (error_is_terminal) {
        note_terminal_output(text);
    }
    write_all(STDERR_FILENO, text);
}

void write_error_line(std::string_view text, std::string_view detail) noexcept {
    if (error_is_terminal) {
        write_error("\n");
    }
    write_error(text);
    write_error(detail);
    write_error("\n");
}

[[noreturn]] void end_program(int status) {
    // Comes first because _exit discards whatever is still pending.
    flush_output();
    end_terminal_line();
    restore_terminal();
    _exit(status);
}

}  // namespace attenuator::platform
