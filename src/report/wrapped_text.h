// Sentences of the report's sections that hold a value of the user's own, such as a
// tolerance or a slack with all its figures: wrapped so that every line fits a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace attenuator {

// The widest line of the report's sections, in characters.
inline constexpr std::size_t REPORT_WIDTH = 80;

// paragraph as it is where every line of it fits width characters; else, its line breaks
// taken as blanks, in lines of at most width characters broken at blanks, each line but
// the last ending in a line break, a word wider than width on a line of its own. The line
// breaks a text is written with are for its usual values; a value of many figures moves
// them.
std::string wrapped_text(std::string_view paragraph, std::size_t width = REPORT_WIDTH);

// A piece of a list and what separates it from the piece before: "" for the first, ", "
// or "; " between places, "," between a law's entries.
struct ListPiece {
    std::string_view separator;
    std::string text;
};

// A list's pieces in lines of at most width characters, broken after a separator's mark
// (its first character), which ends the line; a piece wider than width stands on a line
// of its own. At least one line, empty for no pieces.
std::vector<std::string> list_lines(std::vector<ListPiece> pieces, std::size_t width);

}  // namespace attenuator
