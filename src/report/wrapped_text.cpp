/*
 * Breaks text into lines by greedy filling, each line taking what still fits. wrapped_text refills
 * a paragraph only when fits finds a line too wide, and list_lines breaks between pieces, after
 * the separator's mark.
 */
#include "report/wrapped_text.h"

#include <utility>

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
        // Neighbouring blanks or breaks yield empty words, which are skipped, so a refilled text
        // has single blanks.
        const std::size_t end = paragraph.find_first_of(" \n", at);
        const std::string_view word =
            paragraph.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!word.empty()) {
            // The 1 is the blank before the word: at width 9, "one two" takes 3 + 1 + 3 = 7, and
            // "three" would make 13. An empty line takes a word of any width.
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

std::vector<std::string> list_lines(std::vector<ListPiece> pieces, std::size_t width) {
    // Starting with one empty line keeps back() valid and gives the result for no pieces.
    std::vector<std::string> lines(1);
    for (ListPiece& piece : pieces) {
        std::string& line = lines.back();
        // A line broken later ends in its separator's mark, which needs its place.
        if (line.empty() || line.size() + piece.separator.size() + piece.text.size() + 1 <= width) {
            line.append(piece.separator).append(piece.text);
        } else {
            // Just the mark is kept, so "; " leaves no blank at the line's end. It must be added
            // before push_back, which can invalidate line.
            line.append(piece.separator.substr(0, 1));
            lines.push_back(std::move(piece.text));
        }
    }
    return lines;
}

}  // namespace attenuator
