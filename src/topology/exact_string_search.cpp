#include "topology/exact_string_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <span>

#include "model/divider.h"
#include "standard/selection.h"

namespace attenuator::topology {

namespace {

constexpr double NONE = std::numeric_limits<double>::infinity();

// A series value in hundredths of an ohm, exactly: each is the double nearest its decimal
// value of at most three significant figures.
std::int64_t hundredths(double ohms) {
    return std::llround(ohms * 100.0);
}

}  // namespace

// How a position's shunts are weighed behind one R1. The loss falls and the input rises as
// the loaded shunt p grows, so the shunts within an attenuation limit, and those within an
// input limit, are each a run of neighbouring series values: every pass walks from the
// loaded shunt that would be exact towards the one the input asks for, no further. A mute
// position has no shunt and no loss to miss: it weighs R1 against the source alone.
class ExactStringSearch::Shunts {
  public:
    // limit_db: the attenuation limit of the passes that weigh the input.
    Shunts(const model::IdealDesign& design, std::size_t index, std::span<const double> loaded,
           double limit_db)
        : loaded_(loaded),
          source_(design.source),
          load_(design.load),
          target_(design.positions[index].attenuation_db),
          q_(std::pow(10.0, -target_ / 20.0)),
          mute_(design.positions[index].mute),
          has_shunt_(model::ideal_shunt(design.positions[index]).has_value()),
          limit_db_(limit_db),
          low_ratio_(q_ / std::pow(10.0, limit_db / 20.0)),
          high_ratio_(q_ * std::pow(10.0, limit_db / 20.0)) {}

    // The smallest |attenuation error|: the nearest loaded shunt below or above the exact one.
    double least_error(double r1) const {
        if (mute_) {
            return 0.0;
        }
        if (!has_shunt_) {
            return std::fabs(error(r1, load_));
        }
        const Around around = around_exact(r1);
        if (around.below < loaded_.size() && around.above < loaded_.size()) {
            // The shunt below leaves a loss above the target and the one above a loss below
            // it: the ratios r = p / (R1 + p) on either side of q are equally far in dB where
            // r_below r_above = q^2. Only near that tie are both logarithms worth taking.
            const double below = loaded_[around.below];
            const double above = loaded_[around.above];
            const double balance =
                (below / (r1 + below)) * (above / (r1 + above)) / (q_ * q_) - 1.0;
            if (balance > 1e-9) {
                return std::fabs(error(r1, below));
            }
            if (balance < -1e-9) {
                return std::fabs(error(r1, above));
            }
        }
        double best = NONE;
        for (std::size_t k : {around.below, around.above}) {
            if (k < loaded_.size()) {
                best = std::min(best, std::fabs(error(r1, loaded_[k])));
            }
        }
        return best;
    }

    // The smallest input deviation of the shunts within the limit; NONE if there is none, or
    // if it cannot be at most bound_ohm.
    double least_deviation(double r1, double bound_ohm) const {
        const double limit_db = limit_db_;
        if (mute_) {
            return mute_deviation(r1);
        }
        if (!has_shunt_) {
            return std::fabs(error(r1, load_)) <= limit_db ? deviation(r1, load_) : NONE;
        }
        if (beyond(r1, bound_ohm)) {
            return NONE;
        }
        const Around around = around_exact(r1);
        const double wanted = source_ - r1;  // the loaded shunt that gives the source exactly
        double best = NONE;
        // Away from the exact shunt the error only grows: the walk ends at the first shunt
        // beyond the limit, or at the first one past the shunt the input asks for.
        const auto weigh = [&](std::size_t k) {
            if (std::fabs(error(r1, loaded_[k])) > limit_db) {
                return false;
            }
            best = std::min(best, deviation(r1, loaded_[k]));
            return true;
        };
        for (std::size_t k : {around.below, around.above}) {
            if (k < loaded_.size()) {
                weigh(k);
            }
        }
        if (around.above < loaded_.size() && wanted > loaded_[around.above]) {
            for (std::size_t k = around.above + 1; k < loaded_.size() && weigh(k); ++k) {
                if (loaded_[k] >= wanted) {
                    break;
                }
            }
        } else if (around.below < loaded_.size() && wanted < loaded_[around.below]) {
            for (std::size_t k = around.below; k-- > 0 && weigh(k);) {
                if (loaded_[k] <= wanted) {
                    break;
                }
            }
        }
        return best;
    }

    struct Pick {
        double error = NONE;               // |attenuation error|
        std::optional<std::size_t> shunt;  // index of the loaded shunt; none: no shunt
    };

    // The smallest |attenuation error| of the shunts within the limit and deviation_ohm.
    Pick least_error_within(double r1, double deviation_ohm) const {
        const double limit_db = limit_db_;
        if (mute_) {
            return mute_deviation(r1) <= deviation_ohm ? Pick{0.0, std::nullopt} : Pick{};
        }
        if (!has_shunt_) {
            const double e = std::fabs(error(r1, load_));
            return e <= limit_db && deviation(r1, load_) <= deviation_ohm ? Pick{e, std::nullopt}
                                                                          : Pick{};
        }
        if (beyond(r1, deviation_ohm)) {
            return {};
        }
        const Around around = around_exact(r1);
        Pick best;
        const auto fits = [&](std::size_t k, double& e) {
            e = std::fabs(error(r1, loaded_[k]));
            return e <= limit_db && deviation(r1, loaded_[k]) <= deviation_ohm;
        };
        for (std::size_t k : {around.below, around.above}) {
            double e = 0.0;
            if (k < loaded_.size() && fits(k, e) && e < best.error) {
                best = Pick{e, k};
            }
        }
        if (best.shunt) {
            return best;
        }
        // Neither neighbour of the exact shunt is within the input limit: the shunts that are
        // lie on the side of the one the input asks for, the nearest of them the best.
        const double wanted = source_ - r1;
        double e = 0.0;
        if (around.above < loaded_.size() && wanted > loaded_[around.above]) {
            for (std::size_t k = around.above + 1; k < loaded_.size(); ++k) {
                if (fits(k, e)) {
                    return Pick{e, k};
                }
                if (e > limit_db) {
                    break;
                }
            }
        } else if (around.below < loaded_.size() && wanted < loaded_[around.below]) {
            for (std::size_t k = around.below; k-- > 0;) {
                if (fits(k, e)) {
                    return Pick{e, k};
                }
                if (e > limit_db) {
                    break;
                }
            }
        }
        return {};
    }

  private:
    struct Around {
        std::size_t below;  // the largest loaded shunt below the exact one; size(): none
        std::size_t above;  // the smallest at or above it; size(): none
    };

    // The loaded shunts next to the one that gives the target exactly behind r1; without
    // one (the loss reaches the target without a shunt) the largest is the nearest.
    Around around_exact(double r1) const {
        const double exact = (q_ * r1) / (1.0 - q_);
        if (!(q_ < 1.0) || !(exact < load_)) {
            return {loaded_.size() - 1, loaded_.size()};
        }
        // The search asks for its sums in rising order, so the last answer is a good start.
        std::size_t above = hint_;
        if (above > loaded_.size() || (above > 0 && !(loaded_[above - 1] < exact))) {
            above = static_cast<std::size_t>(
                std::lower_bound(loaded_.begin(), loaded_.end(), exact) - loaded_.begin());
        }
        while (above < loaded_.size() && loaded_[above] < exact) {
            ++above;
        }
        hint_ = above;
        return {above == 0 ? loaded_.size() : above - 1, above};
    }

    // The error and the deviation exactly as the build's figures have them.
    double error(double r1, double loaded) const {
        return model::loaded_attenuation_db(r1, loaded) - target_;
    }
    double deviation(double r1, double loaded) const { return std::fabs(r1 + loaded - source_); }
    double mute_deviation(double r1) const {
        return standard::mute_score(r1, source_).input_deviation;
    }

    // Whether no shunt within limit_db can bring the input within bound_ohm: within the
    // limit the divider's ratio r lies within 10^(+-limit/20) of q, and the input is
    // r1 / (1 - r). The bound is widened by far more than rounding could move it.
    bool beyond(double r1, double bound_ohm) const {
        if (!std::isfinite(bound_ohm)) {
            return false;
        }
        const double lowest = r1 / (1.0 - low_ratio_);
        const double highest = high_ratio_ < 1.0 ? r1 / (1.0 - high_ratio_) : NONE;
        const double distance = std::max({0.0, lowest - source_, source_ - highest});
        return distance * (1.0 - 1e-9) > bound_ohm + 1e-9 * source_;
    }

    std::span<const double> loaded_;
    double source_;
    double load_;
    double target_;
    double q_;
    bool mute_;
    bool has_shunt_;
    double limit_db_;
    double low_ratio_;  // the divider's ratio at the limit on either side of q
    double high_ratio_;
    mutable std::size_t hint_ = 0;  // where the last exact shunt lay among the loaded ones
};

namespace {

// Eight sums at once, in as many vector registers as the processor needs for them.
typedef double Lanes __attribute__((vector_size(64)));

// The sums the search works out together: a block that stays in the vector registers while
// every value that reaches it is weighed.
constexpr std::int64_t BLOCK = 16;

// out[k] = the least of base[k - values[j]] over j < count, for k < BLOCK. Much of the
// search's time, so built for the wider vector units where the processor has them.
__attribute__((target_clones("avx512f", "avx2", "default"))) void least_reaching(
    const double* base, const std::int64_t* values, std::size_t count, double* out) {
    Lanes low;
    for (int k = 0; k < 8; ++k) {
        low[k] = NONE;
    }
    Lanes high = low;
    for (std::size_t j = 0; j < count; ++j) {
        const double* from = base - values[j];
        Lanes a;
        Lanes b;
        std::memcpy(&a, from, sizeof a);
        std::memcpy(&b, from + 8, sizeof b);
        low = a < low ? a : low;
        high = b < high ? b : high;
    }
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 8, &high, sizeof high);
}

}  // namespace

R1Window r1_window(double ideal_r1, const standard::ValueSet& series, int window) {
    const double reach = static_cast<double>(window) * series.step();
    return {std::max(0.0, ideal_r1 * (1.0 - reach)), ideal_r1 * (1.0 + reach)};
}

ExactStringSearch::ExactStringSearch(const model::IdealDesign& design,
                                     const standard::ValueSet& series, int window)
    : design_(design) {
    const std::span<const double> all = series.values();
    values_.assign(all.begin(), all.end());
    for (double value : values_) {
        loaded_.push_back(model::loaded_shunt(value, design.load));
    }
    // The windows in hundredths first, to find the unit every value that can join them is a
    // multiple of (a tenth of an ohm in the two-figure series, an ohm above 10 ohms).
    struct Window {
        double low, high;
        std::int64_t first, last;  // hundredths
    };
    std::vector<Window> windows{{0.0, 0.0, 0, 0}};
    for (std::size_t i = 1; i < design.positions.size(); ++i) {
        const R1Window allowed = r1_window(design.positions[i].r1, series, window);
        windows.push_back({allowed.low, allowed.high,
                           static_cast<std::int64_t>(std::ceil(allowed.low * 100.0)),
                           static_cast<std::int64_t>(std::floor(allowed.high * 100.0))});
    }
    // Two hundredths more on each side than the windows reach: the unit may come out
    // smaller than it could be, never too large.
    std::int64_t unit = 0;
    for (std::size_t i = 1; i < windows.size(); ++i) {
        const std::int64_t least = windows[i].first - windows[i - 1].last - 2;
        const std::int64_t most = windows[i].last - windows[i - 1].first + 2;
        for (double value : values_) {
            if (hundredths(value) >= least && hundredths(value) <= most) {
                unit = std::gcd(unit, hundredths(value));
            }
        }
    }
    unit_ = std::max<std::int64_t>(unit, 1);

    levels_.resize(windows.size());
    for (std::size_t i = 1; i < windows.size(); ++i) {
        Level& level = levels_[i];
        level.first = std::max<std::int64_t>(windows[i].first / unit_ - 1, 0);
        level.last = windows[i].last / unit_ + 1;
        while (sum_ohm(level.first) < windows[i].low) {
            ++level.first;
        }
        while (level.last >= level.first && sum_ohm(level.last) > windows[i].high) {
            --level.last;
        }
        const Level& previous = levels_[i - 1];
        for (double value : values_) {
            const std::int64_t units = hundredths(value) / unit_;
            if (hundredths(value) % unit_ == 0 && units >= level.first - previous.last &&
                units <= level.last - previous.first) {
                level.values.push_back(units);
            }
        }
        if (level.last < level.first) {
            level.last = level.first - 1;
        }
        const auto count = static_cast<std::uint64_t>(level.last - level.first + 1);
        work_ += count * (level.values.size() + COST_WORK);
        sums_ += count;
    }
}

double ExactStringSearch::sum_ohm(std::int64_t units) const {
    return static_cast<double>(units * unit_) / 100.0;
}

template <class Cost>
double ExactStringSearch::run(Cost cost, double bound) {
    levels_[0].best.assign(1, 0.0);
    levels_[0].live_first = 0;
    levels_[0].live_last = 0;
    for (std::size_t i = 1; i < levels_.size(); ++i) {
        Level& level = levels_[i];
        const Level& previous = levels_[i - 1];
        level.best.assign(static_cast<std::size_t>(level.last - level.first + 1), NONE);
        level.live_first = 0;
        level.live_last = -1;
        if (previous.live_last < previous.live_first) {
            continue;
        }
        // The best a string brings to each sum: the least over the values that reach it,
        // block by block, from the previous sums padded with NONE a block on each side so
        // that every value reaching a block reads within them.
        const std::int64_t live_first = previous.live_first;
        const std::int64_t live_last = previous.live_last;
        padded_.assign(static_cast<std::size_t>(live_last - live_first + 1 + 2 * BLOCK), NONE);
        std::copy(previous.best.begin() + (live_first - previous.first),
                  previous.best.begin() + (live_last - previous.first + 1),
                  padded_.begin() + BLOCK);
        const std::int64_t* values = level.values.data();
        const std::size_t count = level.values.size();
        const std::int64_t from =
            count == 0 ? level.last + 1 : std::max(level.first, live_first + values[0]);
        const std::int64_t to =
            count == 0 ? level.last : std::min(level.last, live_last + values[count - 1]);
        std::size_t low = 0;   // the first value that reaches the block from a live sum
        std::size_t high = 0;  // one past the last
        double block[BLOCK];
        for (std::int64_t start = from; start <= to; start += BLOCK) {
            while (low < count && start - values[low] > live_last) {
                ++low;
            }
            while (high < count && start - values[high] >= live_first - BLOCK + 1) {
                ++high;
            }
            high = std::max(high, low);
            least_reaching(padded_.data() + (start - live_first + BLOCK), values + low, high - low,
                           block);
            const std::int64_t end = std::min(to, start + BLOCK - 1);
            std::copy(block, block + (end - start + 1), level.best.begin() + (start - level.first));
        }
        // Then the worse of that and this position's own error.
        bool any = false;
        for (std::int64_t t = level.first; t <= level.last; ++t) {
            double& best = level.best[static_cast<std::size_t>(t - level.first)];
            if (best <= bound) {
                best = std::max(best, cost(i, sum_ohm(t)));
            }
            if (!(best <= bound)) {
                best = NONE;
                continue;
            }
            if (!any) {
                level.live_first = t;
                any = true;
            }
            level.live_last = t;
        }
    }
    const Level& last = levels_.back();
    return last.best.empty() ? NONE : *std::min_element(last.best.begin(), last.best.end());
}

std::vector<std::int64_t> ExactStringSearch::backtrack(double optimum) const {
    const auto nearest_ideal = [&](std::size_t i, std::int64_t a, std::int64_t b) {
        const double ideal = design_.positions[i].r1;
        return std::fabs(sum_ohm(a) - ideal) < std::fabs(sum_ohm(b) - ideal);
    };
    std::vector<std::int64_t> sums(levels_.size(), 0);
    const Level& last = levels_.back();
    std::int64_t chosen = last.first - 1;
    for (std::int64_t t = last.live_first; t <= last.live_last; ++t) {
        if (last.best[static_cast<std::size_t>(t - last.first)] <= optimum &&
            (chosen < last.first || nearest_ideal(levels_.size() - 1, t, chosen))) {
            chosen = t;
        }
    }
    sums.back() = chosen;
    for (std::size_t i = levels_.size() - 1; i >= 2; --i) {
        const Level& previous = levels_[i - 1];
        std::int64_t from = previous.first - 1;
        double from_best = NONE;
        for (const std::int64_t value : levels_[i].values) {
            const std::int64_t t = sums[i] - value;
            if (t < previous.live_first || t > previous.live_last) {
                continue;
            }
            const double best = previous.best[static_cast<std::size_t>(t - previous.first)];
            // The smallest best that reaches the sum is within the optimum, as the sum's is.
            if (from < previous.first || best < from_best ||
                (best == from_best && nearest_ideal(i - 1, t, from))) {
                from = t;
                from_best = best;
            }
        }
        sums[i - 1] = from;
    }
    return sums;
}

std::vector<ExactStringSearch::Shunts> ExactStringSearch::shunts_within(
    double attenuation_limit) const {
    std::vector<Shunts> shunts;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        shunts.emplace_back(design_, i, loaded_, attenuation_limit);
    }
    return shunts;
}

std::optional<double> ExactStringSearch::least_worst_attenuation() {
    const std::vector<Shunts> shunts = shunts_within(NONE);
    const double least =
        run([&](std::size_t i, double r1) { return shunts[i].least_error(r1); }, NONE);
    if (!std::isfinite(least)) {
        return std::nullopt;
    }
    least_path_ = backtrack(least);
    least_ = least;
    return least;
}

std::vector<model::Resistor> ExactStringSearch::least_string() const {
    return string_of(least_path_);
}

std::vector<model::Resistor> ExactStringSearch::string_of(
    const std::vector<std::int64_t>& sums) const {
    std::vector<model::Resistor> string;
    for (std::size_t i = 1; i < sums.size(); ++i) {
        const std::int64_t step = (sums[i] - sums[i - 1]) * unit_;
        string.push_back(model::single(*std::lower_bound(
            values_.begin(), values_.end(), static_cast<double>(step) / 100.0 - 1e-9)));
    }
    return string;
}

ExactString ExactStringSearch::settled(double attenuation_limit) {
    if (!least_) {
        least_worst_attenuation();
    }
    const std::vector<Shunts> shunts = shunts_within(attenuation_limit);
    // The string of the smallest worst attenuation error keeps within the limit: its worst
    // input deviation bounds the search for the smallest.
    double known = 0.0;
    for (std::size_t i = 1; i < levels_.size(); ++i) {
        known = std::max(known, shunts[i].least_deviation(sum_ohm(least_path_[i]), NONE));
    }
    // The smallest is often a tenth of that or less, and a tighter bound leaves the search
    // fewer sums: a bound that is too tight finds no string, and the next is tried.
    double deviation = NONE;
    for (const double bound : {known / 16.0, known / 4.0, known}) {
        deviation = run(
            [&](std::size_t i, double r1) { return shunts[i].least_deviation(r1, bound); }, bound);
        if (std::isfinite(deviation)) {
            break;
        }
    }
    const double error = run(
        [&](std::size_t i, double r1) { return shunts[i].least_error_within(r1, deviation).error; },
        attenuation_limit);
    const std::vector<std::int64_t> sums = backtrack(error);

    ExactString chosen;
    chosen.string = string_of(sums);
    for (std::size_t i = 1; i < levels_.size(); ++i) {
        const Shunts::Pick pick = shunts[i].least_error_within(sum_ohm(sums[i]), deviation);
        chosen.shunts.push_back(pick.shunt ? std::optional(model::single(values_[*pick.shunt]))
                                           : std::nullopt);
        chosen.worst_attenuation_db = std::max(chosen.worst_attenuation_db, pick.error);
    }
    chosen.worst_input_ohm = deviation;
    return chosen;
}

}  // namespace attenuator::topology
