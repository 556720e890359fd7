/*
 * Collects rows of cells and lays them out in two passes: the first finds each column's widest
 * cell, the second pads and writes one line per row. Rows stay stored after put, so it can be
 * called again.
 */
#include "report/text_grid.h"

#include <algorithm>

namespace attenuator {
namespace {

// Characters on the screen: every byte but UTF-8's continuation bytes.
std::size_t display_width(std::string_view text) {
    // The two bytes of an ohm sign count as one, since the second has the form 10xxxxxx.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
}

}  // namespace

TextGrid::TextGrid(std::vector<Align> alignments) : alignments_(std::move(alignments)) {}

void TextGrid::add_row(std::vector<std::string> cells) {
    // Makes every row as long as alignments_, which lets put index widths and alignments by cell;
    // cells beyond the last column are dropped.
    cells.resize(alignments_.size());
    rows_.push_back(std::move(cells));
}

void TextGrid::put(TextSink& sink) const {
    std::vector<std::size_t> widths(alignments_.size(), 0);
    for (const auto& row : rows_) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], display_width(row[i]));
        }
    }
    for (const auto& row : rows_) {
        std::string line = "\n";
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::size_t pad = widths[i] - display_width(row[i]);
            if (i > 0) {
                line += "  ";
            }
            if (alignments_[i] == Align::right) {
                line.append(pad, ' ');
            }
            line += row[i];
            if (alignments_[i] == Align::left) {
                line.append(pad, ' ');
            }
        }
        // The break at the front stops this loop, so a row of empty cells still gives "\n".
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        sink.put(line);
    }
}

}  // namespace attenuator
