#include "tolerance/tail_select.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace attenuator::tolerance {

namespace {

constexpr std::size_t PILOT_SIZE = 2048;
constexpr std::size_t DIRECT_BELOW = 4 * PILOT_SIZE;

// The k-th smallest (1-based) of all `values` and the smallest, by selection in place.
void select_low(std::span<double> values, std::size_t k, Tails& tails) {
    const auto kth = values.begin() + static_cast<std::ptrdiff_t>(k - 1);
    std::nth_element(values.begin(), kth, values.end());
    tails.low = *kth;
    tails.min = *std::min_element(values.begin(), kth + 1);
}

// The k-th largest of all `values` and the largest, by selection in place.
void select_high(std::span<double> values, std::size_t k, Tails& tails) {
    const auto kth = values.end() - static_cast<std::ptrdiff_t>(k);
    std::nth_element(values.begin(), kth, values.end());
    tails.high = *kth;
    tails.max = *std::max_element(kth, values.end());
}

void take_pilot(std::span<const double> values, std::vector<double>& pilot) {
    const std::size_t stride = pilot_stride(values.size());
    pilot.clear();
    for (std::size_t i = 0; i < values.size(); i += stride) {
        pilot.push_back(values[i]);
    }
}

void check_rank(std::span<const double> values, std::size_t k) {
    if (k < 1 || k > values.size()) {
        throw std::invalid_argument("the rank must lie between 1 and the number of samples");
    }
}

// The pilot of `values`, left in `pilot`, and its threshold's 0-based rank; none when the samples
// are too few or the tail too wide to gain from thresholds.
std::optional<std::size_t> threshold_rank(std::span<const double> values, std::size_t k,
                                          std::vector<double>& pilot) {
    if (values.size() < DIRECT_BELOW) {
        return std::nullopt;
    }
    take_pilot(values, pilot);
    const std::optional<std::size_t> rank = pilot_threshold_rank(pilot.size(), values.size(), k);
    if (!rank) {
        return std::nullopt;
    }
    return *rank - 1;
}

// The longest candidate list kept: many samples equal to a threshold (a wire's loss is 0 in
// every build) would otherwise copy them all.
std::size_t candidate_cap(std::size_t count) {
    return count / 8;
}

// Replaces low_out by the values at or below `low` and high_out by those at or above `high`,
// each list stopping at `cap`. A branch per value beats vector tests of chunks: few values
// are candidates, and chunks that hold one come at random.
void collect(std::span<const double> values, double low, double high, std::size_t cap,
             std::vector<double>& low_out, std::vector<double>& high_out) {
    low_out.clear();
    high_out.clear();
    for (const double value : values) {
        if (value <= low && low_out.size() < cap) {
            low_out.push_back(value);
        }
        if (value >= high && high_out.size() < cap) {
            high_out.push_back(value);
        }
    }
}

// The candidates hold the k-th of all samples: at least k of them, and none left out.
std::span<double> candidates_or_all(std::vector<double>& candidates, std::span<double> values,
                                    std::size_t k, std::size_t cap) {
    if (candidates.size() >= k && candidates.size() < cap) {
        return candidates;
    }
    return values;
}

}  // namespace

std::size_t tail_rank(std::size_t count, std::size_t tail_per_mille) {
    return count * tail_per_mille / 1000 + 1;
}

std::optional<std::size_t> pilot_threshold_rank(std::size_t pilot_count, std::size_t count,
                                                std::size_t k, double margin_sd) {
    const double expected =
        static_cast<double>(k) / static_cast<double>(count) * static_cast<double>(pilot_count);
    const double rank = std::max(0.0, std::ceil(expected + margin_sd * std::sqrt(expected) + 4.0));
    if (rank >= static_cast<double>(pilot_count / 4)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(rank) + 1;
}

std::size_t pilot_stride(std::size_t count) {
    return std::max<std::size_t>(1, count / PILOT_SIZE);
}

std::size_t pilot_minimum() {
    return DIRECT_BELOW;
}

Tails TailSelector::both(std::span<double> values, std::size_t k) {
    check_rank(values, k);
    Tails tails;
    const std::optional<std::size_t> rank = threshold_rank(values, k, pilot_);
    if (!rank) {
        select_low(values, k, tails);
        select_high(values, k, tails);
        return tails;
    }
    const auto low_at = pilot_.begin() + static_cast<std::ptrdiff_t>(*rank);
    std::nth_element(pilot_.begin(), low_at, pilot_.end());
    const double low_threshold = *low_at;
    const auto high_at = pilot_.end() - 1 - static_cast<std::ptrdiff_t>(*rank);
    std::nth_element(pilot_.begin(), high_at, pilot_.end());
    const double high_threshold = *high_at;

    // Every sample at or beyond a threshold is a candidate; when at least k are, the k-th of
    // the candidates is the k-th of all.
    const std::size_t cap = candidate_cap(values.size());
    collect(values, low_threshold, high_threshold, cap, low_, high_);
    select_low(candidates_or_all(low_, values, k, cap), k, tails);
    select_high(candidates_or_all(high_, values, k, cap), k, tails);
    return tails;
}

Tails TailSelector::upper(std::span<double> values, std::size_t k) {
    check_rank(values, k);
    Tails tails;
    const std::optional<std::size_t> rank = threshold_rank(values, k, pilot_);
    if (!rank) {
        select_high(values, k, tails);
        return tails;
    }
    const auto high_at = pilot_.end() - 1 - static_cast<std::ptrdiff_t>(*rank);
    std::nth_element(pilot_.begin(), high_at, pilot_.end());
    const double high_threshold = *high_at;
    const std::size_t cap = candidate_cap(values.size());
    collect(values, -std::numeric_limits<double>::infinity(), high_threshold, cap, low_, high_);
    select_high(candidates_or_all(high_, values, k, cap), k, tails);
    return tails;
}

}  // namespace attenuator::tolerance
