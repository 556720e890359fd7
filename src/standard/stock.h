// The resistors a builder has on hand, as the stock list gives them: each row a marked value
// with a count of pieces, or one measured piece. A design takes what it can of its parts list
// from them, and can be made of their values alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standard/value_set.h"

namespace attenuator::standard {

struct StockRow {
    double value_ohm = 0.0;  // as marked, in [LOWEST_VALUE, HIGHEST_VALUE]
    std::int64_t count = 0;  // pieces; 1 for a measured piece
    std::optional<double> measured_ohm;
    std::string label;     // how the builder finds it again; may be empty
    std::size_t line = 0;  // where the row stands in the stock list, from 1
};

struct Stock {
    std::vector<StockRow> rows;  // in the list's order
};

// The marked values of the rows that have pieces, as a set to choose from; none where no
// row has one.
std::optional<ValueSet> stock_values(const Stock& stock);

// The pieces a row gives to one line of a parts list.
struct StockPieces {
    std::size_t row = 0;  // index into Stock::rows
    std::int64_t count = 0;
};

// How one line of a parts list is met from the stock: the pieces taken, row by row in the
// list's order, and those that are still to buy.
struct StockTake {
    std::int64_t in_stock = 0;
    std::int64_t to_buy = 0;
    std::vector<StockPieces> taken;
};

}  // namespace attenuator::standard
