#include "cli/quote_argument.h"

namespace attenuator::cli {
namespace {

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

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
    out += '\\';
    out += static_cast<char>('0' + ((c >> 6) & 7));
    out += static_cast<char>('0' + ((c >> 3) & 7));
    out += static_cast<char>('0' + (c & 7));
}

}  // namespace

std::string quote_argument(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\'') {
            out += "'\\''";
        } else if (is_control(byte)) {
            // Leave the plain quotes, show the byte in $'...', and take the plain quotes again.
            out += "'$'";
            append_escape(out, byte);
            out += "''";
        } else {
            out += c;
        }
    }
    out += "'";
    // A control character at an end leaves an empty pair of quotes there: drop it.
    if (out.size() > 2 && out.compare(out.size() - 2, 2, "''") == 0 &&
        out.compare(out.size() - 3, 1, "\\") != 0) {
        out.erase(out.size() - 2);
    }
    if (out.size() > 2 && out.compare(0, 2, "''") == 0) {
        out.erase(0, 2);
    }
    return out;
}

}  // namespace attenuator::cli
