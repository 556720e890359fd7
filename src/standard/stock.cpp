#include "standard/stock.h"

#include <algorithm>

namespace attenuator::standard {

std::optional<ValueSet> stock_values(const Stock& stock) {
    std::vector<double> values;
    for (const StockRow& row : stock.rows) {
        if (row.count > 0) {
            values.push_back(row.value_ohm);
        }
    }
    if (values.empty()) {
        return std::nullopt;
    }
    return ValueSet::of_values(std::move(values));
}

std::vector<StockTake> take_from_stock(const Stock& stock, std::span<const OrderLine> lines) {
    std::vector<std::int64_t> left;
    for (const StockRow& row : stock.rows) {
        left.push_back(row.count);
    }
    std::vector<StockTake> takes;
    for (const OrderLine& line : lines) {
        StockTake take;
        std::int64_t wanted = line.quantity;
        for (std::size_t r = 0; r < stock.rows.size() && wanted > 0; ++r) {
            if (stock.rows[r].value_ohm != line.value || left[r] == 0) {
                continue;
            }
            const std::int64_t count = std::min(wanted, left[r]);
            left[r] -= count;
            wanted -= count;
            take.in_stock += count;
            take.taken.push_back({r, count});
        }
        take.to_buy = wanted;
        takes.push_back(std::move(take));
    }
    return takes;
}

}  // namespace attenuator::standard
