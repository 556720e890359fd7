#include "tolerance/tail_collector.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>

namespace attenuator::tolerance {

namespace {

// On the low side's terms: a sample of the high side negated.
double as_low(TailSide side, double value) {
    return side == TailSide::low ? value : -value;
}

// Few samples lie at or beyond the threshold, and they come at random: a chunk is tested
// whole, without a branch per sample, and only a chunk that holds one is gone through
// sample by sample. The test compares the samples' bits as integers, which keeps their
// order (the negative ones' magnitude bits flipped) and runs on the vector unit, where the
// floating-point comparisons, which may trap, are left scalar. It may only err towards a
// look: both zeros reach a threshold of either zero.
constexpr std::size_t CHUNK = 16;

[[gnu::always_inline]] inline std::int64_t order_key(double value) {
    const auto bits = std::bit_cast<std::int64_t>(value);
    return bits ^ ((bits >> 63) & std::numeric_limits<std::int64_t>::max());
}

// Whether a sample of the chunk may lie at or below `key` (low side) or at or above it.
template <TailSide SIDE>
[[gnu::always_inline]] inline bool reaches(const double* samples, std::size_t n, std::int64_t key) {
    std::int64_t hits = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t sample_key = order_key(samples[i]);
        hits += SIDE == TailSide::low ? sample_key <= key : sample_key >= key;
    }
    return hits != 0;
}

template <TailSide SIDE>
[[gnu::always_inline]] inline void keep_beyond(std::span<const double> samples, double threshold,
                                               std::uint64_t& at_threshold,
                                               std::vector<double>& beyond) {
    // The threshold as the samples come: the high side's is held negated.
    const double bound = as_low(SIDE, threshold);
    const std::int64_t zero_key = order_key(SIDE == TailSide::low ? 0.0 : -0.0);
    const std::int64_t key = bound == 0.0 ? zero_key : order_key(bound);
    for (std::size_t begin = 0; begin < samples.size(); begin += CHUNK) {
        const std::size_t n = std::min(CHUNK, samples.size() - begin);
        const double* chunk = samples.data() + begin;
        if (!reaches<SIDE>(chunk, n, key)) {
            continue;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const double value = as_low(SIDE, chunk[i]);
            if (value < threshold) {
                beyond.push_back(value);
            } else if (value == threshold) {
                ++at_threshold;
            }
        }
    }
}

// Built for the wider vector units where there are any: most of the time of an analysis
// of many trials goes to these tests.
__attribute__((target_clones("avx512f", "avx2", "default"))) void keep_below(
    std::span<const double> samples, double threshold, std::uint64_t& at_threshold,
    std::vector<double>& beyond) {
    keep_beyond<TailSide::low>(samples, threshold, at_threshold, beyond);
}

__attribute__((target_clones("avx512f", "avx2", "default"))) void keep_above(
    std::span<const double> samples, double threshold, std::uint64_t& at_threshold,
    std::vector<double>& beyond) {
    keep_beyond<TailSide::high>(samples, threshold, at_threshold, beyond);
}

// The rank-th smallest of [first, last), 1 <= rank <= last - first.
double nth_of(std::vector<double>::iterator first, std::vector<double>::iterator last,
              std::size_t rank) {
    const auto at = first + static_cast<std::ptrdiff_t>(rank - 1);
    std::nth_element(first, at, last);
    return *at;
}

}  // namespace

TailCollector::TailCollector(TailSide side, double threshold, std::size_t k, std::size_t expected)
    : side_(side), k_(k), threshold_(as_low(side, threshold)) {
    if (k < 1) {
        throw std::invalid_argument("the rank must be at least 1");
    }
    beyond_.reserve(std::min(expected, 2 * k));
}

void TailCollector::add(std::span<const double> samples) {
    if (side_ == TailSide::low) {
        keep_below(samples, threshold_, at_threshold_, beyond_);
    } else {
        keep_above(samples, threshold_, at_threshold_, beyond_);
    }
    if (beyond_.size() > 2 * k_) {
        narrow();
    }
}

// The k-th of those held becomes the threshold: what lies beyond it stays, what equals it is
// counted, and the rest, of which k are nearer the tail, can never be the k-th of all.
void TailCollector::narrow() {
    const double kth = nth_of(beyond_.begin(), beyond_.end(), k_);
    const auto equal_from =
        std::partition(beyond_.begin(), beyond_.end(), [kth](double value) { return value < kth; });
    at_threshold_ = static_cast<std::uint64_t>(std::count(equal_from, beyond_.end(), kth));
    beyond_.erase(equal_from, beyond_.end());
    beyond_.shrink_to_fit();
    threshold_ = kth;
    narrowed_ = true;
}

namespace {

// The k-th smallest of `held` and of the counted samples (values and their counts); none
// when they are fewer than k. Reorders `held`.
std::optional<double> smallest(std::vector<double>& held,
                               std::vector<std::pair<double, std::uint64_t>> counted,
                               std::size_t k) {
    std::sort(counted.begin(), counted.end());
    // `below` counts every sample, held or counted, under the current segment's start.
    std::uint64_t below = 0;
    auto segment = held.begin();
    for (std::size_t i = 0; i < counted.size();) {
        const double value = counted[i].first;
        std::uint64_t count = 0;
        for (; i < counted.size() && counted[i].first == value; ++i) {
            count += counted[i].second;
        }
        const auto equal_from =
            std::partition(segment, held.end(), [value](double v) { return v < value; });
        const auto equal_to =
            std::partition(equal_from, held.end(), [value](double v) { return v == value; });
        const auto under = static_cast<std::uint64_t>(std::distance(segment, equal_from));
        if (below + under >= k) {
            return nth_of(segment, equal_from, static_cast<std::size_t>(k - below));
        }
        const auto equal = static_cast<std::uint64_t>(std::distance(equal_from, equal_to));
        if (below + under + equal + count >= k) {
            return value;
        }
        below += under + equal + count;
        segment = equal_to;
    }
    if (below + static_cast<std::uint64_t>(std::distance(segment, held.end())) < k) {
        return std::nullopt;
    }
    return nth_of(segment, held.end(), static_cast<std::size_t>(k - below));
}

}  // namespace

// Each collector's samples either lie beyond its threshold (held), equal it (counted) or
// lie further in. A collector that narrowed holds k samples nearer the tail than any it let
// go; one that did not let go only samples further in than its threshold. So when at least k
// samples are held and counted, their k-th is the k-th of all unless it lies further in than
// the threshold of one that did not narrow. It is found among the held samples and the counts
// of each threshold value, in ascending order.
std::optional<double> kth_of(std::span<TailCollector> collectors) {
    if (collectors.empty()) {
        return std::nullopt;
    }
    const TailSide side = collectors.front().side_;
    const std::size_t k = collectors.front().k_;
    std::size_t total = 0;
    // The nearest threshold of those that let go what lies beyond it: no k-th past it is
    // known.
    double known_up_to = std::numeric_limits<double>::infinity();
    for (const TailCollector& collector : collectors) {
        if (collector.side_ != side || collector.k_ != k) {
            throw std::invalid_argument("the collectors differ in their side or rank");
        }
        total += collector.beyond_.size();
        if (!collector.narrowed_) {
            known_up_to = std::min(known_up_to, collector.threshold_);
        }
    }
    std::vector<double> held;
    held.reserve(total);
    std::vector<std::pair<double, std::uint64_t>> counted;
    for (TailCollector& collector : collectors) {
        held.insert(held.end(), collector.beyond_.begin(), collector.beyond_.end());
        collector.beyond_ = {};
        if (collector.at_threshold_ > 0) {
            counted.emplace_back(collector.threshold_, collector.at_threshold_);
        }
    }
    const std::optional<double> kth = smallest(held, std::move(counted), k);
    if (!kth || *kth > known_up_to) {
        return std::nullopt;
    }
    return as_low(side, *kth);
}

}  // namespace attenuator::tolerance
