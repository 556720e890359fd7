/*
 * Turns a byte string into one shell word in a single pass that changes quoting style as the kind
 * of byte changes. At most one quoted run is open at a time, and it is closed before a literal
 * quote, a change of style or the end. The printable test picks the run, and the escape writer
 * handles the bytes that fail it.
 */
#include "cli/quote_argument.h"

namespace attenuator::cli {

bool is_printable_ascii(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7f;
}

namespace {

// The caller must have opened $'...' first. Quote and backslash have no case because both are
// printable and never get here.
void append_escape(std::string& out, unsigned char c) {
    switch (c) {
        case '\a':
            out += "\\a";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\v':
            out += "\\v";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\r':
            out += "\\r";
            return;
        case 0x1b:
            out += "\\e";
            return;
        default:
            break;
    }
    // Octal, always three digits: a digit behind it cannot join the escape.
    out += '\\';
    // Three bits a digit, from the top: 0x9b gives 2, 3, 3, so \233.
    out += static_cast<char>('0' + ((c >> 6) & 7));
    out += static_cast<char>('0' + ((c >> 3) & 7));
    out += static_cast<char>('0' + (c & 7));
}

}  // namespace

std::string quote_argument(std::string_view text) {
    if (text.empty()) {
        return "''";
    }
    // Runs of plain bytes in '...', runs of the others in $'...', a quote as \' between
    // them; the shell joins adjacent quoted parts into one word.
    enum class Run { none, plain, escaped };
    Run run = Run::none;
    std::string out;
    // Both styles end in the same quote. With no run open nothing is written, so a leading or
    // repeated quote leaves no stray one.
    const auto close = [&out, &run] {
        if (run != Run::none) {
            out += '\'';
        }
        run = Run::none;
    };
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Tested before the printable case, since a quote is printable too and would end the plain
        // run early.
        if (c == '\'') {
            close();
            out += "\\'";
        } else if (is_printable_ascii(c)) {
            if (run != Run::plain) {
                close();
                out += '\'';
                run = Run::plain;
            }
            out += c;
        } else {
            if (run != Run::escaped) {
                close();
                out += "$'";
                run = Run::escaped;
            }
            append_escape(out, byte);
        }
    }
    close();
    return out;
}

}  // namespace attenuator::cli
