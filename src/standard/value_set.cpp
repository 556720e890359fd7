/*
 * Builds sorted sets of distinct resistances and cuts from them the window around a given one. A
 * set made from a series views the lasting table of that series, while a set of own values keeps
 * its list in a shared vector. values_around relies on the ascending order without repeats that
 * of_values sets up, and its result is a span into the same storage, so for own values it must not
 * outlive the last set that shares the list.
 */
#include "standard/value_set.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace attenuator::standard {

ValueSet::ValueSet(Series series)
    : series_(series), values_(series_values(series)), step_(series_step(series)) {}

ValueSet ValueSet::of_values(std::vector<double> values) {
    if (values.empty()) {
        throw std::invalid_argument("a set of values needs at least one value");
    }
    for (const double value : values) {
        if (!in_range(value)) {
            throw std::invalid_argument("a value of a set lies outside 1 ohm ... 10 megohm");
        }
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    ValueSet set;
    set.step_ = 1.0;
    if (values.size() > 1) {
        set.step_ = 0.0;
        for (std::size_t i = 1; i < values.size(); ++i) {
            // Dividing by the lower neighbour is sound because the range check has kept out zero
            // and negative values.
            set.step_ = std::max(set.step_, values[i] / values[i - 1] - 1.0);
        }
        set.step_ = std::min(set.step_, 1.0);
    }
    // 1.005 fails, as it rounds to 100 hundredths and 100 / 100 is 1. This has to run before
    // values is moved from.
    set.whole_hundredths_ = std::ranges::all_of(
        values, [](double value) { return std::nearbyint(value * 100.0) / 100.0 == value; });
    auto owned = std::make_shared<const std::vector<double>>(std::move(values));
    // The span is taken before owned is moved into the set, since the pointer is null afterwards.
    set.values_ = *owned;
    set.owned_ = std::move(owned);
    return set;
}

Neighbourhood values_around(const ValueSet& set, double ohms, std::size_t per_side) {
    const std::span<const double> values = set.values();
    Neighbourhood result;
    result.out_of_range = !in_range(ohms);
    // Every comparison with NaN is false, so the searches below would span the whole set.
    if (std::isnan(ohms)) {
        return result;
    }
    per_side = std::max<std::size_t>(per_side, 1);
    // [below, above): below is the first value not less than ohms, above the first greater.
    const auto below = std::lower_bound(values.begin(), values.end(), ohms);
    const auto above = std::upper_bound(below, values.end(), ohms);
    const std::size_t first = static_cast<std::size_t>(below - values.begin());
    const std::size_t last = static_cast<std::size_t>(above - values.begin());
    // The subtraction is unsigned and would wrap near the start: 1.05 in E24 has first = 1 with
    // per_side = 2, so the window begins at 0.
    const std::size_t begin = first >= per_side ? first - per_side : 0;
    const std::size_t end = std::min(values.size(), last + per_side);
    result.values = values.subspan(begin, end - begin);
    return result;
}

}  // namespace attenuator::standard
