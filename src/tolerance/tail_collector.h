// The k-th smallest or largest of more samples than memory holds, exactly, in one pass. A
// collector keeps the samples beyond a threshold, which a pilot of the samples places a
// little nearer the middle than the k-th is expected, and counts those equal to it. Several
// collectors, each fed a share of the samples (a thread's), give together the k-th of all of
// them, or say that their thresholds left fewer than k samples; then the samples have to be
// fed again to collectors without a threshold. A collector that comes to hold more than 2k
// samples keeps its k nearest the tail and moves its threshold there, so that a threshold
// too near the middle, or none, costs a bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace attenuator::tolerance {

enum class TailSide { low, high };

class TailCollector {
  public:
    // For the k-th of `side` (k >= 1), keeping the samples beyond `threshold`: below it on
    // the low side, above it on the high side. An infinite threshold on the middle's side
    // keeps every finite sample until it holds 2k. Room for `expected` samples is taken at
    // once.
    TailCollector(TailSide side, double threshold, std::size_t k, std::size_t expected = 0);

    void add(std::span<const double> samples);

    // The samples kept: the memory it takes.
    std::size_t held() const { return beyond_.size(); }

  private:
    friend std::optional<double> kth_of(std::span<TailCollector> collectors);

    void narrow();

    TailSide side_;
    std::size_t k_;
    // Held as the low side holds them: the high side's samples and threshold negated, which
    // is exact.
    double threshold_;
    std::uint64_t at_threshold_ = 0;
    bool narrowed_ = false;
    std::vector<double> beyond_;
};

// The k-th of their side of every sample fed to `collectors` (all of one side and one k), as
// a sort of all of them would give it; none when together they hold fewer than k samples
// beyond or at their thresholds, or when it lies beyond the threshold of one that let go
// samples there (collectors of other thresholds). Reorders and takes what they hold.
std::optional<double> kth_of(std::span<TailCollector> collectors);

}  // namespace attenuator::tolerance
