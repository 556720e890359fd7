// Aligned columns for the report sections that follow the printed report: each cell a text
// made with the one report formatter, each column as wide as its widest cell.
#pragma once

#include <string>
#include <vector>

#include "report/report_formatter.h"

namespace attenuator {

class TextGrid {
  public:
    enum class Align { left, right };

    // One alignment per column.
    explicit TextGrid(std::vector<Align> alignments);

    // A row of at most as many cells as there are columns; missing cells are empty.
    void add_row(std::vector<std::string> cells);

    // Every row, each with its line break in front, its cells two blanks apart, each padded
    // to its column's width in characters (a UTF-8 character counts once); no blanks end a
    // line.
    void put(TextSink& sink) const;

  private:
    std::vector<Align> alignments_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace attenuator
