#include "report/wrapped_text.h"

namespace attenuator {

namespace {

bool fits(std::string_view paragraph, std::size_t width) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = paragraph.find('\n', start);
        const std::size_t length = (end == std::string_view::npos ? paragraph.size() : end) - start;
        if (length > width) {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

}  // namespace

std::string wrapped_text(std::string_view paragraph, std::size_t width) {
    if (fits(paragraph, width)) {
        return std::string(paragraph);
    }
    std::string text;
    std::size_t line_length = 0;
    std::size_t at = 0;
    while (at < paragraph.size()) {
        const std::size_t end = paragraph.find_first_of(" \n", at);
        const std::string_view word =
            paragraph.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!word.empty()) {
            if (line_length > 0 && line_length + 1 + word.size() > width) {
                text.push_back('\n');
                line_length = 0;
            } else if (line_length > 0) {
                text.push_back(' ');
                ++line_length;
            }
            text.append(word);
            line_length += word.size();
        }
        if (end == std::string_view::npos) {
            break;
        }
        at = end + 1;
    }
    return text;
}

}  // namespace attenuator
