// Exact order statistics far out in the tails of many samples, found by selection rather than
// by sorting. The quantile rule: of `count` samples with a tail share of `tail_per_mille`, the
// lower bound is the k-th smallest sample and the upper bound the k-th largest, with
// k = floor(count · tail_per_mille / 1000) + 1. So at least (1000 - tail_per_mille) per mille
// of the samples lie on the inner side of each bound, the bound included, and no bound can
// move inwards without breaking that.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace attenuator::tolerance {

// k = floor(count · tail_per_mille / 1000) + 1, for count >= 1 and tail_per_mille < 1000.
std::size_t tail_rank(std::size_t count, std::size_t tail_per_mille);

// Of a pilot of pilot_count samples, drawn as `count` samples are of which the k-th is wanted,
// the rank (1-based) whose sample makes a threshold: beyond it lie the k-th and a margin, the
// pilot's expected count beyond the k-th plus margin_sd standard deviations and four. None
// where that is past a quarter of the pilot (the tail is no tail), and 1 at least.
std::optional<std::size_t> pilot_threshold_rank(std::size_t pilot_count, std::size_t count,
                                                std::size_t k, double margin_sd = 4.0);

// Every pilot_stride(count)-th sample, from the first, makes the pilot that places the
// selection thresholds; fewer than pilot_minimum() samples are selected directly.
std::size_t pilot_stride(std::size_t count);
std::size_t pilot_minimum();

struct Tails {
    double low = 0.0;   // the k-th smallest
    double high = 0.0;  // the k-th largest
    double min = 0.0;   // the smallest
    double max = 0.0;   // the largest
};

// Keeps its working buffers from one selection to the next.
class TailSelector {
  public:
    // The k-th smallest and k-th largest of `values` and their extremes, 1 <= k <= size,
    // exactly as a sort would give them. Reorders `values`.
    Tails both(std::span<double> values, std::size_t k);

    // The k-th largest of `values` and the largest, in `high` and `max` (low and min are
    // left 0). Reorders `values`.
    Tails upper(std::span<double> values, std::size_t k);

  private:
    std::vector<double> pilot_;
    std::vector<double> low_;
    std::vector<double> high_;
};

}  // namespace attenuator::tolerance
