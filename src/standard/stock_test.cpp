/*
 * Checks which rows of a stock reach its set of values, with small helpers that build counted and
 * measured rows.
 */
#include "standard/stock.h"

#include <gtest/gtest.h>

#include <vector>

namespace attenuator::standard {
namespace {

StockRow counted(double value, std::int64_t count, std::size_t line) {
    return {value, count, std::nullopt, "", line};
}

StockRow measured(double value, double ohms, std::size_t line) {
    return {value, 1, ohms, "", line};
}

TEST(Stock, ValuesOfTheRowsWithPieces) {
    // The 1000 ohm row has no pieces and drops out, the two rows of 4700 merge, and the measured
    // piece counts with its marked 2200, not with 2190.
    const Stock stock{{counted(4700.0, 3, 2), counted(1000.0, 0, 3), measured(2200.0, 2190.0, 4),
                       counted(4700.0, 1, 5)}};
    const std::optional<ValueSet> values = stock_values(stock);
    ASSERT_TRUE(values);
    EXPECT_EQ(std::vector<double>(values->values().begin(), values->values().end()),
              (std::vector<double>{2200.0, 4700.0}));
    EXPECT_FALSE(stock_values(Stock{{counted(1000.0, 0, 2)}}));
    EXPECT_FALSE(stock_values(Stock{}));
}

}  // namespace
}  // namespace attenuator::standard
