// The stock list a builder gives with --stock: a CSV file of the resistors on hand, read into
// the stock a design takes its pieces from. Its columns, by the names of its first line:
// value_ohm (the marked value, written as on the command line: 4700, 4k7), then either count
// (pieces of that value, unmeasured) or measured_ohm (one measured piece), and optionally
// label (where the builder finds it: a bag, a number). Other columns are left to the builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "command_design/design_request.h"
#include "standard/stock.h"
#include "tolerance/band.h"

namespace attenuator::cli {

// The most pieces one row may count, and the most characters of a label: a label stands in
// the report's lines.
inline constexpr std::int64_t STOCK_COUNT_MAX = 1'000'000;
inline constexpr std::size_t STOCK_LABEL_MAX = 32;

// How far a measured piece may lie from its marked value, in percent: the widest tolerance
// the program takes. A reading beyond it is a slip of the meter or of the pen.
inline constexpr double MEASURED_DEVIATION_MAX_PERCENT = tolerance::MAX_TOLERANCE_PERCENT;

// The most bytes of a stock list: a mebibyte, some 50000 rows, more than a builder's drawers
// hold, and read in tens of megabytes of memory.
inline constexpr std::size_t STOCK_FILE_MAX_BYTES = 1u << 20u;

// Why a stock list is refused: the line (from 1; 0 for the file as a whole) and the rule.
struct StockRefusal {
    std::size_t line = 0;
    std::string rule;
};

// The stock of a stock list's text, or why it is refused (the first fault, by line).
std::variant<standard::Stock, StockRefusal> read_stock_list(std::string_view text);

// Reads the stock list that design names (if it names one) into design.stock; none where it
// is read, else the one line that refuses it, naming the option, the file, the line and the
// rule. With stock_only the stock must have pieces to choose from. The file is only read.
std::optional<std::string> read_stock_file(command_design::DesignRequest& design);

}  // namespace attenuator::cli
