// The fuzzer's bytes as the programs see their input: a NUL-terminated text of exactly
// the input's size, so that AddressSanitizer catches any read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace attenuator::fuzz {

inline std::unique_ptr<char[]> terminated_copy(const std::uint8_t* data, std::size_t size) {
    auto text = std::make_unique<char[]>(size + 1);
    if (size > 0) {
        std::memcpy(text.get(), data, size);
    }
    text[size] = '\0';
    return text;
}

}  // namespace attenuator::fuzz
