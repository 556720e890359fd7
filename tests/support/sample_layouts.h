// Samples for the tests of order statistics: seeded uniform numbers in [-0.5, 0.5), laid out
// as a selection may meet them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tolerance/random.h"

namespace attenuator::testing {

enum class Layout {
    shuffled,
    ascending,
    descending,
    few_levels,  // long runs of equal samples, both zeros among them
    constant,
};

inline constexpr Layout ALL_LAYOUTS[] = {Layout::shuffled, Layout::ascending, Layout::descending,
                                         Layout::few_levels, Layout::constant};

inline std::vector<double> laid_out_samples(std::size_t count, Layout layout, std::uint64_t seed) {
    tolerance::Xoshiro256StarStar random = tolerance::Xoshiro256StarStar::stream(seed, count);
    std::vector<double> values(count);
    for (double& value : values) {
        value = tolerance::unit_interval(random.next()) - 0.5;
    }
    switch (layout) {
        case Layout::shuffled:
            break;
        case Layout::ascending:
            std::sort(values.begin(), values.end());
            break;
        case Layout::descending:
            std::sort(values.begin(), values.end(), [](double a, double b) { return a > b; });
            break;
        case Layout::few_levels:
            for (double& value : values) {
                value = std::trunc(value * 6.0);
            }
            break;
        case Layout::constant:
            std::fill(values.begin(), values.end(), 2.5);
            break;
    }
    return values;
}

}  // namespace attenuator::testing
