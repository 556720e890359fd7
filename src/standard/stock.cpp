/*
 * Gathers the marked values of the rows with pieces into a ValueSet, which sorts them and merges
 * equal ones.
 */
#include "standard/stock.h"

namespace attenuator::standard {

std::optional<ValueSet> stock_values(const Stock& stock) {
    std::vector<double> values;
    for (const StockRow& row : stock.rows) {
        if (row.count > 0) {
            values.push_back(row.value_ohm);
        }
    }
    if (values.empty()) {
        // of_values throws on an empty list, so this case has to leave first.
        return std::nullopt;
    }
    return ValueSet::of_values(std::move(values));
}

}  // namespace attenuator::standard
