// The fuzzer's bytes as the programs see their input: a NUL-terminated text of exactly
// the input's size, so that AddressSanitizer catches any read past its end; and as a
// failure message shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace attenuator::fuzz {

inline std::unique_ptr<char[]> terminated_copy(const std::uint8_t* data, std::size_t size) {
    auto text = std::make_unique<char[]>(size + 1);
    if (size > 0) {
        std::memcpy(text.get(), data, size);
    }
    text[size] = '\0';
    return text;
}

// Writes the bytes to out with printable ASCII as it is and every other byte, the
// backslash too, as \xNN, so that a message shows each byte of a failing input.
inline void print_escaped(std::FILE* out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            std::fputc(c, out);
        } else {
            std::fprintf(out, "\\x%02x", byte);
        }
    }
}

}  // namespace attenuator::fuzz
