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

// A divider of a chain as the block loop evaluates it.
struct DrawnDivider {
    std::vector<DrawnResistor> series;
    std::optional<DrawnResistor> shunt;
};

bool is_prefix(const std::vector<std::size_t>& head, const std::vector<std::size_t>& list) {
    return head.size() <= list.size() && std::equal(head.begin(), head.end(), list.begin());
}

// The state of one analysis. Positions are simulated one after the other over all trials.
// For positions of one divider the R1 sums carry over while a position's R1 list extends
// the previous one (a string), so each string resistor is drawn once per trial, not once
// per position that uses it; a chain of dividers (a relay build's code) is evaluated whole.
class Simulation {
  public:
    Simulation(const model::Build& build, double tolerance_percent,
               const MonteCarloOptions& options)
        : build_(build),
          t_(tolerance_percent / 100.0),
          load_conductance_(1.0 / build.load),
          seed_(options.seed),
          trials_(static_cast<std::size_t>(options.trials)),
          r1_sum_(CHANNELS * trials_, 0.0),
          ratio_(CHANNELS * trials_),
          input_(CHANNELS * trials_),
          mismatch_(trials_),
          shunt_(BLOCK),
          series_(BLOCK),
          state_(BLOCK) {}

    PositionSpread position(std::size_t n) {
        const model::Position& position = build_.positions[n];
        if (position.sections.size() == 1) {
            const model::Section& divider = position.sections.front();
            prepare(divider);
            for (std::size_t begin = 0; begin < trials_; begin += BLOCK) {
                simulate_block(begin, std::min(BLOCK, trials_ - begin));
            }
            summed_ = divider.series;
        } else {
            prepare_chain(position);
            for (std::size_t begin = 0; begin < trials_; begin += BLOCK) {
                simulate_chain_block(begin, std::min(BLOCK, trials_ - begin));
            }
        }
        return summarise();
    }

  private:
    // Streams for the resistors this divider adds to the R1 sums and for its R2.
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
            if (divider.shunt) {
                shunt_drawn_[channel] = drawn(*divider.shunt, channel);
            }
        }
        has_shunt_ = divider.shunt.has_value();
        rows_.resize(streams_.size() * BLOCK);
    }

    // Streams for every resistor of the chain, its dividers from the load towards the source.
    // The R1 sums of single dividers are left as they are for the positions after it.
    void prepare_chain(const model::Position& position) {
        streams_.clear();
        for (auto& dividers : chain_) {
            dividers.clear();
        }
        for (std::size_t channel = 0; channel < CHANNELS; ++channel) {
            for (auto section = position.sections.rbegin(); section != position.sections.rend();
                 ++section) {
                DrawnDivider divider;
                for (const std::size_t index : section->series) {
                    divider.series.push_back(drawn(index, channel));
                }
                if (section->shunt) {
                    divider.shunt = drawn(*section->shunt, channel);
                }
                chain_[channel].push_back(std::move(divider));
            }
        }
        rows_.resize(streams_.size() * BLOCK);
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
            if (has_shunt_) {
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
        record_mismatch(begin, n);
    }

    void simulate_chain_block(std::size_t begin, std::size_t n) {
        draw_block(streams_, t_, n, rows_);
        for (std::size_t channel = 0; channel < CHANNELS; ++channel) {
            for (std::size_t i = 0; i < n; ++i) {
                state_[i] = model::at_load(build_.load);
            }
            for (const DrawnDivider& divider : chain_[channel]) {
                std::fill(series_.begin(), series_.begin() + static_cast<std::ptrdiff_t>(n), 0.0);
                for (const DrawnResistor& resistor : divider.series) {
                    add_resistor(resistor, rows_, n, series_.data());
                }
                if (divider.shunt) {
                    resistor_values(*divider.shunt, rows_, n, shunt_.data());
                    for (std::size_t i = 0; i < n; ++i) {
                        state_[i] = model::through_divider(state_[i], series_[i], 1.0 / shunt_[i]);
                    }
                } else {
                    for (std::size_t i = 0; i < n; ++i) {
                        state_[i] = model::through_divider(state_[i], series_[i], 0.0);
                    }
                }
            }
            const std::size_t offset = channel * trials_ + begin;
            for (std::size_t i = 0; i < n; ++i) {
                ratio_[offset + i] = state_[i].loss_ratio;
                input_[offset + i] = state_[i].input;
            }
        }
        record_mismatch(begin, n);
    }

    void record_mismatch(std::size_t begin, std::size_t n) {
        const double* left = ratio_.data() + begin;
        const double* right = left + trials_;
        double* mismatch = mismatch_.data() + begin;
        for (std::size_t i = 0; i < n; ++i) {
            mismatch[i] = model::mismatch_ratio(left[i], right[i]);
        }
    }

    PositionSpread summarise() {
        PositionSpread spread;
        const Tails ratio = selector_.both(ratio_, interval_rank());
        spread.attenuation_db = {model::loss_db(ratio.low), model::loss_db(ratio.high)};
        const Tails input = selector_.both(input_, interval_rank());
        spread.input_ohms = {input.low, input.high};
        const Tails mismatch =
            selector_.upper(mismatch_, tail_rank(trials_, PERCENTILE_TAIL_PER_MILLE));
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

    // Per trial, channel by channel (left at [0, trials), right at [trials, 2·trials)).
    std::vector<double> r1_sum_;
    std::vector<double> ratio_;
    std::vector<double> input_;
    std::vector<double> mismatch_;  // per trial

    std::vector<std::size_t> summed_;  // the R1 list that r1_sum_ holds
    std::vector<PartStream> streams_;
    std::vector<DrawnResistor> added_[CHANNELS];
    DrawnResistor shunt_drawn_[CHANNELS]{};
    bool has_shunt_ = false;
    std::vector<double> rows_;   // the block's parts, one row of BLOCK per stream
    std::vector<double> shunt_;  // the block's R2 of one channel

    // A chain's dividers for each channel, from the load towards the source.
    std::vector<DrawnDivider> chain_[CHANNELS];
    std::vector<double> series_;            // the block's R1 of one divider of one channel
    std::vector<model::ChainState> state_;  // the block's chains of one channel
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
    for (std::size_t n = 0; n < build.positions.size(); ++n) {
        spread.positions.push_back(simulation.position(n));
        const PositionSpread& last = spread.positions.back();
        if (n == 0 || last.mismatch_db > spread.worst_mismatch_db) {
            spread.worst_mismatch_position = n;
            spread.worst_mismatch_db = last.mismatch_db;
        }
        if (n == 0 || last.attenuation_db.width() > spread.widest_interval_db) {
            spread.widest_interval_position = n;
            spread.widest_interval_db = last.attenuation_db.width();
        }
    }
    return spread;
}

}  // namespace attenuator::tolerance
