#include "tolerance/monte_carlo.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/divider.h"
#include "tolerance/random.h"
#include "tolerance/tail_select.h"

namespace attenuator::tolerance {

namespace {

using model::Join;

// Trials per block: the draws and dividers of a block stay in the first-level cache.
constexpr std::size_t BLOCK = 512;
constexpr std::size_t CHANNELS = 2;
// The samples of a chain position (a relay build's code) take 5 doubles per trial: its
// attenuation and input for both channels and its mismatch. Consecutive chains are simulated
// together, their parts drawn once per block for all of them, as many as this memory holds.
constexpr std::size_t CHAIN_GROUP_BYTES = std::size_t{32} << 20;
constexpr std::size_t SAMPLE_DOUBLES_PER_TRIAL = 2 * CHANNELS + 1;

// Streams drawn side by side: two measured fastest, one leaves the state updates waiting on
// each other and four spill the states out of the registers.
constexpr std::size_t DRAWN_TOGETHER = 2;

// One part of one channel: its stream and its nominal value.
struct PartStream {
    Xoshiro256StarStar random;
    double nominal;
};

// A resistor of one channel as the block loop evaluates it: its join and the draw rows of
// its parts (the second equal to the first for a single part).
struct DrawnResistor {
    Join join;
    std::size_t first;
    std::size_t second;
};

// The stream of part `slot` of resistor `index` in `channel`: every (part, channel) its own,
// whichever positions use it.
std::uint64_t stream_index(std::size_t index, std::size_t slot, std::size_t channel) {
    return (static_cast<std::uint64_t>(index) * 2 + slot) * CHANNELS + channel;
}

// v·(1 + t·(2u - 1)): within [v·(1 - t), v·(1 + t)] exactly, as the corners compute them.
double drawn_part(double nominal, double t, std::uint64_t bits) {
    return nominal * (1.0 + t * (2.0 * unit_interval(bits) - 1.0));
}

// The next n parts of streams [first, first + G) into their rows of `out` (row r at r·BLOCK).
// The generators work on local copies, which the compiler keeps in registers, and G of them
// run side by side so that their independent state updates overlap.
template <std::size_t G>
void draw_rows(std::vector<PartStream>& streams, std::size_t first, double t, std::size_t n,
               double* out) {
    std::array<Xoshiro256StarStar, G> random = [&]<std::size_t... g>(std::index_sequence<g...>) {
        return std::array<Xoshiro256StarStar, G>{streams[first + g].random...};
    }
    (std::make_index_sequence<G>{});
    std::array<double, G> nominal{};
    for (std::size_t g = 0; g < G; ++g) {
        nominal[g] = streams[first + g].nominal;
    }
    double* row = out + first * BLOCK;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t g = 0; g < G; ++g) {
            row[g * BLOCK + i] = drawn_part(nominal[g], t, random[g].next());
        }
    }
    for (std::size_t g = 0; g < G; ++g) {
        streams[first + g].random = random[g];
    }
}

// The next n parts of every stream into its row of `out`.
void draw_block(std::vector<PartStream>& streams, double t, std::size_t n,
                std::vector<double>& out) {
    std::size_t s = 0;
    for (; s + DRAWN_TOGETHER <= streams.size(); s += DRAWN_TOGETHER) {
        draw_rows<DRAWN_TOGETHER>(streams, s, t, n, out.data());
    }
    for (; s < streams.size(); ++s) {
        draw_rows<1>(streams, s, t, n, out.data());
    }
}

// sum[i] += the resistor of trial i, joined as the corners join it. The join is a template
// argument so that each loop has its form fixed and no branch per trial.
template <Join J>
void add_joined(const double* a, const double* b, std::size_t n, double* sum) {
    for (std::size_t i = 0; i < n; ++i) {
        sum[i] += model::joined(J, a[i], b[i]);
    }
}

void add_resistor(const DrawnResistor& resistor, const std::vector<double>& rows, std::size_t n,
                  double* sum) {
    const double* a = rows.data() + resistor.first * BLOCK;
    const double* b = rows.data() + resistor.second * BLOCK;
    switch (resistor.join) {
        case Join::single:
            add_joined<Join::single>(a, b, n, sum);
            break;
        case Join::series:
            add_joined<Join::series>(a, b, n, sum);
            break;
        case Join::parallel:
            add_joined<Join::parallel>(a, b, n, sum);
            break;
    }
}

// The resistor of trial i into out[i].
void resistor_values(const DrawnResistor& resistor, const std::vector<double>& rows, std::size_t n,
                     double* out) {
    std::fill(out, out + n, 0.0);
    add_resistor(resistor, rows, n, out);
}

// A divider of a chain as the block loop evaluates it: the rows of its resistors' values
// (series, in their order) and of its shunt's conductance.
struct ChainDivider {
    std::vector<std::size_t> series;
    std::optional<std::size_t> shunt;
};

// n chains, each with one more divider in front: series r1, shunt conductance g (rows of
// zeros for a wire or no shunt), exactly as model::through_divider takes them one by one.
// Much of a relay build's analysis, so built for the wider vector units where there are any.
__attribute__((target_clones("avx512f", "avx2", "default"))) void through_dividers(
    std::size_t n, const double* __restrict r1, const double* __restrict g, double* __restrict loss,
    double* __restrict current, double* __restrict input) {
    for (std::size_t i = 0; i < n; ++i) {
        const model::ChainState front =
            model::through_divider({loss[i], current[i], input[i]}, r1[i], g[i]);
        loss[i] = front.loss_ratio;
        current[i] = front.current;
        input[i] = front.input;
    }
}

// n grounded chains, each with one more divider in front (series r1, shunt conductance g)
// of an input behind that is not 0: the input alone, as model::through_divider gives it.
void through_grounded_dividers(std::size_t n, const double* __restrict r1,
                               const double* __restrict g, double* __restrict input) {
    for (std::size_t i = 0; i < n; ++i) {
        input[i] = model::input_in_front(input[i], r1[i], g[i]);
    }
}

bool is_prefix(const std::vector<std::size_t>& head, const std::vector<std::size_t>& list) {
    return head.size() <= list.size() && std::equal(head.begin(), head.end(), list.begin());
}

// The state of one analysis. Positions are simulated one after the other over all trials.
// For positions of one divider the R1 sums carry over while a position's R1 list extends
// the previous one (a string), so each string resistor is drawn once per trial, not once
// per position that uses it. Chains of dividers (a relay build's codes) are evaluated whole,
// a group of consecutive ones at a time, so that a part that many of them use is drawn once
// per block for the group rather than once per code.
class Simulation {
  public:
    Simulation(const model::Build& build, double tolerance_percent,
               const MonteCarloOptions& options)
        : build_(build),
          t_(tolerance_percent / 100.0),
          load_conductance_(1.0 / build.load),
          seed_(options.seed),
          trials_(static_cast<std::size_t>(options.trials)),
          group_capacity_(chain_group_capacity(build, trials_)),
          r1_sum_(CHANNELS * trials_, 0.0),
          ratio_(group_capacity_ * CHANNELS * trials_),
          input_(group_capacity_ * CHANNELS * trials_),
          mismatch_(group_capacity_ * trials_),
          shunt_(BLOCK),
          series_(BLOCK),
          current_(BLOCK),
          zeros_(BLOCK, 0.0) {}

    // Simulates position n, or the group of chain positions from n; appends their spreads
    // to `spreads` and returns how many positions that was.
    std::size_t simulate(std::size_t n, std::vector<PositionSpread>& spreads) {
        if (!is_chain(build_.positions[n])) {
            spreads.push_back(position(n));
            return 1;
        }
        std::size_t count = 1;
        while (count < group_capacity_ && n + count < build_.positions.size() &&
               is_chain(build_.positions[n + count])) {
            ++count;
        }
        prepare_chains(n, count);
        for (std::size_t begin = 0; begin < trials_; begin += BLOCK) {
            simulate_chain_block(begin, std::min(BLOCK, trials_ - begin));
        }
        for (std::size_t member = 0; member < count; ++member) {
            spreads.push_back(summarise(member, build_.positions[n + member].grounded));
        }
        return count;
    }

  private:
    static bool is_chain(const model::Position& position) { return position.sections.size() != 1; }

    // As many chains as CHAIN_GROUP_BYTES holds the samples of, at least one, and no more
    // than the build has.
    static std::size_t chain_group_capacity(const model::Build& build, std::size_t trials) {
        const auto chains = static_cast<std::size_t>(
            std::count_if(build.positions.begin(), build.positions.end(), is_chain));
        const std::size_t fits = CHAIN_GROUP_BYTES / (SAMPLE_DOUBLES_PER_TRIAL * sizeof(double) *
                                                      std::max<std::size_t>(trials, 1));
        return std::max<std::size_t>(1, std::min(chains, fits));
    }

    PositionSpread position(std::size_t n) {
        const model::Section& divider = build_.positions[n].sections.front();
        grounded_ = build_.positions[n].grounded;
        prepare(divider);
        for (std::size_t begin = 0; begin < trials_; begin += BLOCK) {
            simulate_block(begin, std::min(BLOCK, trials_ - begin));
        }
        summed_ = divider.series;
        return summarise(0, grounded_);
    }

    // Streams for the resistors this divider adds to the R1 sums and for its R2, which a
    // grounded position's short takes out.
    void prepare(const model::Section& divider) {
        if (!is_prefix(summed_, divider.series)) {
            std::fill(r1_sum_.begin(), r1_sum_.end(), 0.0);
            summed_.clear();
        }
        streams_.clear();
        for (auto& list : added_) {
            list.clear();
        }
        for (std::size_t channel = 0; channel < CHANNELS; ++channel) {
            for (std::size_t i = summed_.size(); i < divider.series.size(); ++i) {
                added_[channel].push_back(drawn(divider.series[i], channel));
            }
            if (divider.shunt && !grounded_) {
                shunt_drawn_[channel] = drawn(*divider.shunt, channel);
            }
        }
        has_shunt_ = divider.shunt.has_value() && !grounded_;
        rows_.resize(streams_.size() * BLOCK);
    }

    // Streams for every resistor of the chains of positions [first, first + count), each
    // part's once however many of them use it, and a row of its values per block (with one
    // of its conductance where it is a shunt); each chain's dividers from the load towards
    // the source. A grounded chain starts at its first divider from the load with a series
    // part, without that divider's shunt: the short takes out those behind it and the shunt.
    // The R1 sums of single dividers are left as they are for the positions after.
    void prepare_chains(std::size_t first, std::size_t count) {
        streams_.clear();
        resistors_.clear();
        conductances_.clear();
        chains_.assign(count * CHANNELS, {});
        chain_grounded_.assign(count, false);
        for (std::size_t member = 0; member < count; ++member) {
            chain_grounded_[member] = build_.positions[first + member].grounded;
        }
        for (std::size_t channel = 0; channel < CHANNELS; ++channel) {
            std::vector<std::optional<std::size_t>> value_row(build_.parts.size());
            std::vector<std::optional<std::size_t>> conductance_row(build_.parts.size());
            const auto value_of = [&](std::size_t index) {
                if (!value_row[index]) {
                    value_row[index] = resistors_.size();
                    resistors_.push_back(drawn(index, channel));
                }
                return *value_row[index];
            };
            const auto conductance_of = [&](std::size_t index) {
                if (!conductance_row[index]) {
                    conductance_row[index] = conductances_.size();
                    conductances_.push_back(value_of(index));
                }
                return *conductance_row[index];
            };
            for (std::size_t member = 0; member < count; ++member) {
                const model::Position& position = build_.positions[first + member];
                std::vector<ChainDivider>& chain = chains_[member * CHANNELS + channel];
                bool shorted = position.grounded;  // only wires into the short behind
                for (auto section = position.sections.rbegin(); section != position.sections.rend();
                     ++section) {
                    if (shorted && section->series.empty()) {
                        continue;
                    }
                    ChainDivider divider;
                    for (const std::size_t index : section->series) {
                        divider.series.push_back(value_of(index));
                    }
                    if (section->shunt && !shorted) {
                        divider.shunt = conductance_of(*section->shunt);
                    }
                    shorted = false;
                    chain.push_back(std::move(divider));
                }
            }
        }
        rows_.resize(streams_.size() * BLOCK);
        values_.resize(resistors_.size() * BLOCK);
        conductance_values_.resize(conductances_.size() * BLOCK);
    }

    DrawnResistor drawn(std::size_t index, std::size_t channel) {
        const model::Resistor& resistor = build_.parts[index].resistor;
        const std::size_t first = streams_.size();
        for (std::size_t slot = 0; slot < resistor.part_count(); ++slot) {
            streams_.push_back(
                {Xoshiro256StarStar::stream(seed_, stream_index(index, slot, channel)),
                 resistor.part(slot)});
        }
        return {resistor.join, first, streams_.size() - 1};
    }

    void simulate_block(std::size_t begin, std::size_t n) {
        draw_block(streams_, t_, n, rows_);
        for (std::size_t channel = 0; channel < CHANNELS; ++channel) {
            const std::size_t offset = channel * trials_ + begin;
            double* sum = r1_sum_.data() + offset;
            for (const DrawnResistor& resistor : added_[channel]) {
                add_resistor(resistor, rows_, n, sum);
            }
            double* ratio = ratio_.data() + offset;
            double* input = input_.data() + offset;
            if (grounded_) {
                std::copy(sum, sum + n, input);  // the series arm into the short
            } else if (has_shunt_) {
                resistor_values(shunt_drawn_[channel], rows_, n, shunt_.data());
                const double* r2 = shunt_.data();
                for (std::size_t i = 0; i < n; ++i) {
                    const double conductance = model::shunt_conductance(r2[i], load_conductance_);
                    ratio[i] = model::loss_ratio(sum[i], conductance);
                    input[i] = model::input_through_conductance(sum[i], conductance);
                }
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    ratio[i] = model::loss_ratio(sum[i], load_conductance_);
                    input[i] = model::input_through_conductance(sum[i], load_conductance_);
                }
            }
        }
        if (!grounded_) {
            record_mismatch(0, begin, n);
        }
    }

    void simulate_chain_block(std::size_t begin, std::size_t n) {
        draw_block(streams_, t_, n, rows_);
        for (std::size_t r = 0; r < resistors_.size(); ++r) {
            resistor_values(resistors_[r], rows_, n, values_.data() + r * BLOCK);
        }
        for (std::size_t c = 0; c < conductances_.size(); ++c) {
            const double* value = values_.data() + conductances_[c] * BLOCK;
            double* conductance = conductance_values_.data() + c * BLOCK;
            for (std::size_t i = 0; i < n; ++i) {
                conductance[i] = 1.0 / value[i];
            }
        }
        const model::ChainState load = model::at_load(build_.load);
        const std::size_t count = chains_.size() / CHANNELS;
        for (std::size_t member = 0; member < count; ++member) {
            if (chain_grounded_[member]) {
                simulate_grounded_chain(member, begin, n);
                continue;
            }
            for (std::size_t channel = 0; channel < CHANNELS; ++channel) {
                // The loss ratio and the input go straight into the samples.
                double* loss = ratio_of(member) + channel * trials_ + begin;
                double* input = input_of(member) + channel * trials_ + begin;
                double* current = current_.data();
                std::fill(loss, loss + n, load.loss_ratio);
                std::fill(current, current + n, load.current);
                std::fill(input, input + n, load.input);
                for (const ChainDivider& divider : chains_[member * CHANNELS + channel]) {
                    through_dividers(n, series_of(divider, n), shunt_of(divider), loss, current,
                                     input);
                }
            }
            record_mismatch(member, begin, n);
        }
    }

    // A grounded chain's input alone: the series arm into the short (0 for none), then the
    // dividers in front of it.
    void simulate_grounded_chain(std::size_t member, std::size_t begin, std::size_t n) {
        for (std::size_t channel = 0; channel < CHANNELS; ++channel) {
            double* input = input_of(member) + channel * trials_ + begin;
            const std::vector<ChainDivider>& chain = chains_[member * CHANNELS + channel];
            if (chain.empty()) {
                std::fill(input, input + n, 0.0);
                continue;
            }
            const double* shorted = series_of(chain.front(), n);
            std::copy(shorted, shorted + n, input);
            for (auto divider = chain.begin() + 1; divider != chain.end(); ++divider) {
                through_grounded_dividers(n, series_of(*divider, n), shunt_of(*divider), input);
            }
        }
    }

    // The block's R1 of a divider: a row of zeros for a wire, its one resistor's row, or the
    // sum of its resistors in their order (in series_, until the next divider's sum).
    const double* series_of(const ChainDivider& divider, std::size_t n) {
        if (divider.series.empty()) {
            return zeros_.data();
        }
        if (divider.series.size() == 1) {
            return values_.data() + divider.series.front() * BLOCK;
        }
        std::fill(series_.begin(), series_.end(), 0.0);
        for (const std::size_t row : divider.series) {
            const double* value = values_.data() + row * BLOCK;
            for (std::size_t i = 0; i < n; ++i) {
                series_[i] += value[i];
            }
        }
        return series_.data();
    }

    // The block's shunt conductance of a divider, a row of zeros without a shunt.
    const double* shunt_of(const ChainDivider& divider) const {
        return divider.shunt ? conductance_values_.data() + *divider.shunt * BLOCK : zeros_.data();
    }

    void record_mismatch(std::size_t member, std::size_t begin, std::size_t n) {
        const double* left = ratio_of(member) + begin;
        const double* right = left + trials_;
        double* mismatch = mismatch_of(member) + begin;
        for (std::size_t i = 0; i < n; ++i) {
            mismatch[i] = model::mismatch_ratio(left[i], right[i]);
        }
    }

    // The samples of a group's member (member 0 for a single divider): its channels' ratios
    // and inputs, left at [0, trials) and right at [trials, 2·trials), and its mismatches.
    double* ratio_of(std::size_t member) { return ratio_.data() + member * CHANNELS * trials_; }
    double* input_of(std::size_t member) { return input_.data() + member * CHANNELS * trials_; }
    double* mismatch_of(std::size_t member) { return mismatch_.data() + member * trials_; }

    // A grounded position's input alone: it has no loss, so its attenuation and mismatch
    // stay 0.
    PositionSpread summarise(std::size_t member, bool grounded) {
        PositionSpread spread;
        const Tails input = selector_.both({input_of(member), CHANNELS * trials_}, interval_rank());
        spread.input_ohms = {input.low, input.high};
        if (grounded) {
            return spread;
        }
        const Tails ratio = selector_.both({ratio_of(member), CHANNELS * trials_}, interval_rank());
        spread.attenuation_db = {model::loss_db(ratio.low), model::loss_db(ratio.high)};
        const Tails mismatch = selector_.upper({mismatch_of(member), trials_},
                                               tail_rank(trials_, PERCENTILE_TAIL_PER_MILLE));
        spread.mismatch_db = model::loss_db(mismatch.high);
        return spread;
    }

    std::size_t interval_rank() const {
        return tail_rank(CHANNELS * trials_, INTERVAL_TAIL_PER_MILLE);
    }

    const model::Build& build_;
    const double t_;
    const double load_conductance_;
    const std::uint64_t seed_;
    const std::size_t trials_;
    const std::size_t group_capacity_;  // the most chains simulated together

    // Per trial, channel by channel (left at [0, trials), right at [trials, 2·trials)); the
    // samples for each member of a group one after the other.
    std::vector<double> r1_sum_;
    std::vector<double> ratio_;
    std::vector<double> input_;
    std::vector<double> mismatch_;  // per trial

    std::vector<std::size_t> summed_;  // the R1 list that r1_sum_ holds
    std::vector<PartStream> streams_;
    std::vector<DrawnResistor> added_[CHANNELS];
    DrawnResistor shunt_drawn_[CHANNELS]{};
    bool has_shunt_ = false;
    bool grounded_ = false;      // the single divider's output tied to ground
    std::vector<double> rows_;   // the block's parts, one row of BLOCK per stream
    std::vector<double> shunt_;  // the block's R2 of one channel

    // Each chain's dividers of a group, member by member and channel by channel, from the
    // load towards the source; the resistors they use, each drawn once, and the block's rows
    // of their values, and of the conductances of those among them that are shunts.
    std::vector<std::vector<ChainDivider>> chains_;
    std::vector<bool> chain_grounded_;  // per member
    std::vector<DrawnResistor> resistors_;
    std::vector<std::size_t> conductances_;  // the resistor of each conductance row
    std::vector<double> values_;
    std::vector<double> conductance_values_;
    std::vector<double> series_;   // the block's R1 of a divider of more than one series part
    std::vector<double> current_;  // the block's chains of one channel: what they draw
    std::vector<double> zeros_;    // a wire's R1, or no shunt's conductance
    TailSelector selector_;
};

}  // namespace

Spread monte_carlo(const model::Build& build, double tolerance_percent,
                   const MonteCarloOptions& options) {
    model::check_build(build);
    check_tolerance(tolerance_percent);
    if (options.trials < 1 || options.trials > MAX_TRIALS) {
        throw std::invalid_argument("the number of trials must lie between 1 and " +
                                    std::to_string(MAX_TRIALS));
    }
    Simulation simulation(build, tolerance_percent, options);
    Spread spread;
    for (std::size_t n = 0; n < build.positions.size();) {
        n += simulation.simulate(n, spread.positions);
    }
    // A grounded position has no attenuation to compare; with nothing else the figures stay
    // 0 at index 0, as for a build without loss.
    bool first = true;
    for (std::size_t n = 0; n < spread.positions.size(); ++n) {
        if (build.positions[n].grounded) {
            continue;
        }
        const PositionSpread& position = spread.positions[n];
        if (first || position.mismatch_db > spread.worst_mismatch_db) {
            spread.worst_mismatch_position = n;
            spread.worst_mismatch_db = position.mismatch_db;
        }
        if (first || position.attenuation_db.width() > spread.widest_interval_db) {
            spread.widest_interval_position = n;
            spread.widest_interval_db = position.attenuation_db.width();
        }
        first = false;
    }
    return spread;
}

}  // namespace attenuator::tolerance
