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

OrderLine ordered(double value, int quantity) {
    return {value, quantity, {}, 0.0};
}

TEST(Stock, ValuesOfTheRowsWithPieces) {
    const Stock stock{{counted(4700.0, 3, 2), counted(1000.0, 0, 3), measured(2200.0, 2190.0, 4),
                       counted(4700.0, 1, 5)}};
    const std::optional<ValueSet> values = stock_values(stock);
    ASSERT_TRUE(values);
    EXPECT_EQ(std::vector<double>(values->values().begin(), values->values().end()),
              (std::vector<double>{2200.0, 4700.0}));
    EXPECT_FALSE(stock_values(Stock{{counted(1000.0, 0, 2)}}));
    EXPECT_FALSE(stock_values(Stock{}));
}

TEST(Stock, EachLineTakesItsValueRowByRowAndNoPieceTwice) {
    const Stock stock{{counted(4700.0, 3, 2), measured(4700.0, 4690.0, 3), counted(1000.0, 5, 4),
                       counted(4700.0, 2, 5), measured(10e3, 10.02e3, 6)}};
    struct Expected {
        std::int64_t in_stock;
        std::int64_t to_buy;
        std::vector<std::pair<std::size_t, std::int64_t>> taken;
    };
    struct Case {
        std::vector<OrderLine> lines;
        std::vector<Expected> takes;
    };
    const Case cases[] = {
        // Enough of each: the rows in the list's order, a measured piece counting as one.
        {{ordered(1000.0, 2), ordered(4700.0, 5)},
         {{2, 0, {{2, 2}}}, {5, 0, {{0, 3}, {1, 1}, {3, 1}}}}},
        // Short: what there is, the rest to buy.
        {{ordered(4700.0, 8), ordered(10e3, 2)},
         {{6, 2, {{0, 3}, {1, 1}, {3, 2}}}, {1, 1, {{4, 1}}}}},
        // A value the stock has not, and one only near a stock value.
        {{ordered(2200.0, 2), ordered(4700.000000000001, 1)}, {{0, 2, {}}, {0, 1, {}}}},
        // Two lines of one value (as the lists of two builds would be): pieces are not taken twice.
        {{ordered(1000.0, 4), ordered(1000.0, 4)}, {{4, 0, {{2, 4}}}, {1, 3, {{2, 1}}}}},
    };
    for (const Case& c : cases) {
        const std::vector<StockTake> takes = take_from_stock(stock, c.lines);
        ASSERT_EQ(takes.size(), c.takes.size());
        for (std::size_t i = 0; i < takes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(takes[i].in_stock, c.takes[i].in_stock);
            EXPECT_EQ(takes[i].to_buy, c.takes[i].to_buy);
            std::vector<std::pair<std::size_t, std::int64_t>> taken;
            for (const StockPieces& pieces : takes[i].taken) {
                taken.emplace_back(pieces.row, pieces.count);
            }
            EXPECT_EQ(taken, c.takes[i].taken);
        }
    }
}

}  // namespace
}  // namespace attenuator::standard
