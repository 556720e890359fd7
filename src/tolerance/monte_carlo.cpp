#include "tolerance/monte_carlo.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/divider.h"
#include "parallel/parallel_for.h"
#include "tolerance/random.h"
#include "tolerance/tail_collector.h"
#include "tolerance/tail_select.h"

namespace attenuator::tolerance {

namespace {

using model::Join;

// Trials per block: the draws and dividers of a block stay in the first-level cache.
constexpr std::size_t BLOCK = 512;
constexpr std::size_t CHANNELS = 2;
// A thread's share of trials is at least this many: a share costs a jump of every stream.
constexpr std::size_t SHARE_TRIALS_MIN = 8 * BLOCK;
// The most memory the threads' own buffers of a group take together: beyond it fewer
// threads share the group's trials.
constexpr std::size_t SHARES_BYTES = std::size_t{24} << 20;
// Where a threshold was placed too far out, the figure is collected again beyond one placed
// this many standard deviations of the pilot's count nearer the middle, and only where that
// too leaves too few, without one.
constexpr double WIDER_MARGIN = 8.0;

// Streams drawn side by side: two measured fastest, one leaves the state updates waiting on
// each other and four spill the states out of the registers.
constexpr std::size_t DRAWN_TOGETHER = 2;

// One part of one channel: its stream and its nominal value.
struct PartStream {
    Xoshiro256StarStar random;
    double nominal;
};

// Where a part's stream starts: its index among the seed's streams, and its nominal value.
struct StreamStart {
    std::uint64_t index;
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

bool is_chain(const model::Position& position) {
    return position.sections.size() != 1;
}

// A position of one divider (a ladder's or a string's). The R1 sums carry over from the
// single divider before it in the group while its R1 list extends that one's (a string), so
// that each string resistor is added once per trial, not once per position that uses it.
struct SingleDivider {
    bool restart = true;                           // the R1 sums start again from 0
    std::vector<DrawnResistor> added[CHANNELS];    // what this divider adds to them
    std::optional<DrawnResistor> shunt[CHANNELS];  // none without one or when grounded
};

// A divider of a chain as the block loop evaluates it: the rows of its resistors' values
// (series, in their order) and of its shunt's conductance.
struct ChainDivider {
    std::vector<std::size_t> series;
    std::optional<std::size_t> shunt;
};

// A position of a chain of dividers (a relay build's code), from the load towards the
// source. A grounded chain starts at its first divider from the load with a series part,
// without that divider's shunt: the short takes out those behind it and the shunt.
using Chain = std::vector<ChainDivider>;

struct Member {
    bool grounded = false;
    bool chain = false;
    SingleDivider single;
    Chain dividers[CHANNELS];
};

// Consecutive positions simulated together: the streams of every part they use, each once,
// the rows of the values and conductances their chains use, and each position's evaluation.
struct Group {
    std::size_t first = 0;
    std::vector<StreamStart> streams;
    std::vector<DrawnResistor> values;      // of the rows the chains read
    std::vector<std::size_t> conductances;  // the value row of each conductance row
    std::vector<Member> members;
};

class GroupBuilder {
  public:
    GroupBuilder(const model::Build& build, std::size_t first, std::size_t count) : build_(build) {
        group_.first = first;
        std::vector<std::size_t> summed;  // the R1 list the sums hold
        for (std::size_t n = first; n < first + count; ++n) {
            const model::Position& position = build.positions[n];
            Member member;
            member.grounded = position.grounded;
            member.chain = is_chain(position);
            for (std::size_t channel = 0; channel < CHANNELS; ++channel) {
                if (member.chain) {
                    member.dividers[channel] = chain(position, channel);
                } else {
                    single(position, channel, summed, member.single);
                }
            }
            if (!member.chain) {
                summed = position.sections.front().series;
            }
            group_.members.push_back(std::move(member));
        }
    }

    Group take() { return std::move(group_); }

  private:
    void single(const model::Position& position, std::size_t channel,
                const std::vector<std::size_t>& summed, SingleDivider& divider) {
        const model::Section& section = position.sections.front();
        divider.restart = !is_prefix(summed, section.series);
        const std::size_t from = divider.restart ? 0 : summed.size();
        for (std::size_t i = from; i < section.series.size(); ++i) {
            divider.added[channel].push_back(drawn(section.series[i], channel));
        }
        if (section.shunt && !position.grounded) {
            divider.shunt[channel] = drawn(*section.shunt, channel);
        }
    }

    Chain chain(const model::Position& position, std::size_t channel) {
        Chain dividers;
        bool shorted = position.grounded;  // only wires into the short behind
        for (auto section = position.sections.rbegin(); section != position.sections.rend();
             ++section) {
            if (shorted && section->series.empty()) {
                continue;
            }
            ChainDivider divider;
            for (const std::size_t index : section->series) {
                divider.series.push_back(value_row(index, channel));
            }
            if (section->shunt && !shorted) {
                divider.shunt = conductance_row(*section->shunt, channel);
            }
            shorted = false;
            dividers.push_back(std::move(divider));
        }
        return dividers;
    }

    // The draw rows of a resistor's parts, each (part, channel) drawn once in the group.
    DrawnResistor drawn(std::size_t index, std::size_t channel) {
        const auto known = drawn_.find({index, channel});
        if (known != drawn_.end()) {
            return known->second;
        }
        const model::Resistor& resistor = build_.parts[index].resistor;
        const std::size_t first = group_.streams.size();
        for (std::size_t slot = 0; slot < resistor.part_count(); ++slot) {
            group_.streams.push_back({stream_index(index, slot, channel), resistor.part(slot)});
        }
        const DrawnResistor result{resistor.join, first, group_.streams.size() - 1};
        drawn_.emplace(std::pair{index, channel}, result);
        return result;
    }

    std::size_t value_row(std::size_t index, std::size_t channel) {
        const auto [row, added] = value_rows_.try_emplace({index, channel}, group_.values.size());
        if (added) {
            group_.values.push_back(drawn(index, channel));
        }
        return row->second;
    }

    std::size_t conductance_row(std::size_t index, std::size_t channel) {
        const std::size_t value = value_row(index, channel);
        const auto [row, added] =
            conductance_rows_.try_emplace({index, channel}, group_.conductances.size());
        if (added) {
            group_.conductances.push_back(value);
        }
        return row->second;
    }

    using Key = std::pair<std::size_t, std::size_t>;  // resistor, channel
    const model::Build& build_;
    Group group_;
    std::map<Key, DrawnResistor> drawn_;
    std::map<Key, std::size_t> value_rows_;
    std::map<Key, std::size_t> conductance_rows_;
};

// One position's samples of a block, channel c of the ratios and inputs at c·BLOCK.
struct BlockSamples {
    std::array<double, CHANNELS * BLOCK> ratio{};
    std::array<double, CHANNELS * BLOCK> input{};
    std::array<double, BLOCK> mismatch{};
};

// What the samples of a block go to.
class SampleSink {
  public:
    virtual ~SampleSink() = default;
    // Member `member`'s samples of trials [begin, begin + n).
    virtual void take(std::size_t member, const BlockSamples& samples, std::uint64_t begin,
                      std::size_t n) = 0;
};

// The figures of a position: the 99 % intervals of the input and of the loss ratio over
// both channels of every trial, and the 99th percentile of the mismatch ratio. The even ones
// each begin a set of samples: the two bounds of an interval share theirs.
enum Figure : std::size_t { input_low, input_high, ratio_low, ratio_high, mismatch_high };
constexpr std::size_t FIGURES = 5;
constexpr std::size_t GROUNDED_FIGURES = 2;  // a grounded position's input

TailSide side_of(std::size_t figure) {
    return figure == input_low || figure == ratio_low ? TailSide::low : TailSide::high;
}

std::size_t figures_of(const Member& member) {
    return member.grounded ? GROUNDED_FIGURES : FIGURES;
}

// The samples of a figure in trials [begin, begin + n) of a block, as spans of the block:
// both channels for the intervals, the trials' mismatches for the percentile.
template <typename F>
void for_each_span(std::size_t figure, const BlockSamples& samples, std::size_t n, F&& take) {
    const auto channels = [&](const std::array<double, CHANNELS * BLOCK>& row) {
        for (std::size_t channel = 0; channel < CHANNELS; ++channel) {
            take(std::span<const double>(row.data() + channel * BLOCK, n));
        }
    };
    switch (figure) {
        case input_low:
        case input_high:
            channels(samples.input);
            break;
        case ratio_low:
        case ratio_high:
            channels(samples.ratio);
            break;
        default:
            take(std::span<const double>(samples.mismatch.data(), n));
            break;
    }
}

// The rows of BLOCK doubles a worker takes beside the group's draws, values and
// conductances: the R1 sums of both channels, a shunt, a series sum, the chains' currents and
// the zeros.
constexpr std::size_t WORKER_ROWS = CHANNELS + 4;

// A thread's evaluation of a group over a share of the trials. Its buffers are taken where
// it is made, on the thread that shares out the work, so that they come back to one heap
// (each thread's own would keep what it freed).
class Worker {
  public:
    Worker(const model::Build& build, const Group& group, double t, std::uint64_t seed)
        : group_(group),
          t_(t),
          load_(build.load),
          load_conductance_(1.0 / build.load),
          rows_(group.streams.size() * BLOCK),
          values_(group.values.size() * BLOCK),
          conductance_values_(group.conductances.size() * BLOCK),
          r1_sum_(CHANNELS * BLOCK, 0.0),
          shunt_(BLOCK),
          series_(BLOCK),
          current_(BLOCK),
          zeros_(BLOCK, 0.0),
          samples_(std::make_unique<BlockSamples>()),
          seed_(seed) {
        streams_.reserve(group.streams.size());
    }

    // Every stream at trial `begin`.
    void start(std::uint64_t begin) {
        const std::optional<StreamJump> jump =
            begin == 0 ? std::nullopt : std::optional<StreamJump>(StreamJump(begin));
        streams_.clear();
        for (const StreamStart& start : group_.streams) {
            Xoshiro256StarStar random = Xoshiro256StarStar::stream(seed_, start.index);
            streams_.push_back({jump ? jump->applied(random) : random, start.nominal});
        }
        next_ = begin;
    }

    // Trials [next, end) into the sink.
    void run(std::uint64_t end, SampleSink& sink) {
        for (; next_ < end;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK, end - next_));
            simulate_block(n, sink);
            next_ += n;
        }
    }

  private:
    void simulate_block(std::size_t n, SampleSink& sink) {
        draw_block(streams_, t_, n, rows_);
        std::fill(r1_sum_.begin(), r1_sum_.end(), 0.0);  // the group's first R1 list is empty
        for (std::size_t r = 0; r < group_.values.size(); ++r) {
            resistor_values(group_.values[r], rows_, n, values_.data() + r * BLOCK);
        }
        for (std::size_t c = 0; c < group_.conductances.size(); ++c) {
            const double* value = values_.data() + group_.conductances[c] * BLOCK;
            double* conductance = conductance_values_.data() + c * BLOCK;
            for (std::size_t i = 0; i < n; ++i) {
                conductance[i] = 1.0 / value[i];
            }
        }
        for (std::size_t m = 0; m < group_.members.size(); ++m) {
            const Member& member = group_.members[m];
            if (member.chain) {
                chain(member, n);
            } else {
                single(member, n);
            }
            if (!member.grounded) {
                for (std::size_t i = 0; i < n; ++i) {
                    samples_->mismatch[i] =
                        model::mismatch_ratio(samples_->ratio[i], samples_->ratio[BLOCK + i]);
                }
            }
            sink.take(m, *samples_, next_, n);
        }
    }

    void single(const Member& member, std::size_t n) {
        for (std::size_t channel = 0; channel < CHANNELS; ++channel) {
            double* sum = r1_sum_.data() + channel * BLOCK;
            if (member.single.restart) {
                std::fill(sum, sum + BLOCK, 0.0);
            }
            for (const DrawnResistor& resistor : member.single.added[channel]) {
                add_resistor(resistor, rows_, n, sum);
            }
            double* ratio = samples_->ratio.data() + channel * BLOCK;
            double* input = samples_->input.data() + channel * BLOCK;
            if (member.grounded) {
                std::copy(sum, sum + n, input);  // the series arm into the short
            } else if (member.single.shunt[channel]) {
                resistor_values(*member.single.shunt[channel], rows_, n, shunt_.data());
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
    }

    void chain(const Member& member, std::size_t n) {
        if (member.grounded) {
            grounded_chain(member, n);
            return;
        }
        const model::ChainState load = model::at_load(load_);
        for (std::size_t channel = 0; channel < CHANNELS; ++channel) {
            double* loss = samples_->ratio.data() + channel * BLOCK;
            double* input = samples_->input.data() + channel * BLOCK;
            double* current = current_.data();
            std::fill(loss, loss + n, load.loss_ratio);
            std::fill(current, current + n, load.current);
            std::fill(input, input + n, load.input);
            for (const ChainDivider& divider : member.dividers[channel]) {
                through_dividers(n, series_of(divider, n), shunt_of(divider), loss, current, input);
            }
        }
    }

    // A grounded chain's input alone: the series arm into the short (0 for none), then the
    // dividers in front of it.
    void grounded_chain(const Member& member, std::size_t n) {
        for (std::size_t channel = 0; channel < CHANNELS; ++channel) {
            double* input = samples_->input.data() + channel * BLOCK;
            const Chain& dividers = member.dividers[channel];
            if (dividers.empty()) {
                std::fill(input, input + n, 0.0);
                continue;
            }
            const double* shorted = series_of(dividers.front(), n);
            std::copy(shorted, shorted + n, input);
            for (auto divider = dividers.begin() + 1; divider != dividers.end(); ++divider) {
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

    const Group& group_;
    const double t_;
    const double load_;
    const double load_conductance_;
    std::uint64_t next_ = 0;  // the next trial
    std::vector<PartStream> streams_;
    std::vector<double> rows_;                // the block's parts, one row per stream
    std::vector<double> values_;              // the block's resistors the chains read
    std::vector<double> conductance_values_;  // and the conductances of the shunts among them
    std::vector<double> r1_sum_;              // the single dividers' R1, channel by channel
    std::vector<double> shunt_;               // the block's R2 of one channel
    std::vector<double> series_;   // the block's R1 of a divider of more than one series part
    std::vector<double> current_;  // the block's chains of one channel: what they draw
    std::vector<double> zeros_;    // a wire's R1, or no shunt's conductance
    std::unique_ptr<BlockSamples> samples_;
    std::uint64_t seed_;
};

// The ranks of the figures over `trials` trials: the 99 % intervals over both channels, the
// 99th percentile over the trials.
struct Ranks {
    std::uint64_t trials;
    std::size_t interval;
    std::size_t percentile;

    explicit Ranks(std::uint64_t count)
        : trials(count),
          interval(tail_rank(CHANNELS * static_cast<std::size_t>(count), INTERVAL_TAIL_PER_MILLE)),
          percentile(tail_rank(static_cast<std::size_t>(count), PERCENTILE_TAIL_PER_MILLE)) {}

    std::size_t rank(std::size_t figure) const {
        return figure == mismatch_high ? percentile : interval;
    }
    std::size_t samples(std::size_t figure) const {
        const auto count = static_cast<std::size_t>(trials);
        return figure == mismatch_high ? count : CHANNELS * count;
    }
};

// Every sample of the first trials, for the thresholds, or for the figures themselves where
// these are all the trials: each set of samples with its spans one after the other.
class PilotSamples : public SampleSink {
  public:
    PilotSamples(const Group& group, const Ranks& pilot)
        : trials_(static_cast<std::size_t>(pilot.trials)) {
        for (const Member& member : group.members) {
            std::vector<std::vector<double>> sets;
            for (std::size_t figure = 0; figure < figures_of(member); figure += 2) {
                sets.emplace_back(pilot.samples(figure));
            }
            samples_.push_back(std::move(sets));
        }
    }

    void take(std::size_t member, const BlockSamples& samples, std::uint64_t begin,
              std::size_t n) override {
        std::vector<std::vector<double>>& sets = samples_[member];
        for (std::size_t set = 0; set < sets.size(); ++set) {
            double* at = sets[set].data() + begin;
            for_each_span(2 * set, samples, n, [&](std::span<const double> span) {
                std::copy(span.begin(), span.end(), at);
                at += trials_;
            });
        }
    }

    // The samples of a member's figure.
    std::vector<double>& of(std::size_t member, std::size_t figure) {
        return samples_[member][figure / 2];
    }

  private:
    std::size_t trials_;
    std::vector<std::vector<std::vector<double>>> samples_;
};

// Per member and figure: a collector, or none where the figure is not wanted.
using Collectors = std::vector<std::vector<std::optional<TailCollector>>>;
// Per member and figure: the threshold to collect beyond, or none where the figure is not
// wanted.
using Thresholds = std::vector<std::vector<std::optional<double>>>;

// For each member of the group, a T for each of its figures, none set.
template <typename T>
std::vector<std::vector<std::optional<T>>> per_figure(const Group& group) {
    std::vector<std::vector<std::optional<T>>> result;
    for (const Member& member : group.members) {
        result.emplace_back(figures_of(member));
    }
    return result;
}

// A thread's collectors.
class CollectorSink : public SampleSink {
  public:
    explicit CollectorSink(Collectors collectors) : collectors_(std::move(collectors)) {}

    void take(std::size_t member, const BlockSamples& samples, std::uint64_t,
              std::size_t n) override {
        std::vector<std::optional<TailCollector>>& figures = collectors_[member];
        for (std::size_t figure = 0; figure < figures.size(); ++figure) {
            if (figures[figure]) {
                for_each_span(figure, samples, n,
                              [&](std::span<const double> span) { figures[figure]->add(span); });
            }
        }
    }

    Collectors& collectors() { return collectors_; }

  private:
    Collectors collectors_;
};

// Trials [begin, end) in shares of at least SHARE_TRIALS_MIN, one per thread at most.
std::vector<std::pair<std::uint64_t, std::uint64_t>> shares(std::uint64_t begin, std::uint64_t end,
                                                            unsigned threads) {
    const std::uint64_t length = end - begin;
    const std::uint64_t count = std::clamp<std::uint64_t>(length / SHARE_TRIALS_MIN, 1, threads);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> result;
    for (std::uint64_t s = 0; s < count; ++s) {
        result.emplace_back(begin + length * s / count, begin + length * (s + 1) / count);
    }
    return result;
}

// An infinite threshold on the middle's side: every sample is kept, up to the collector's
// bound.
double no_threshold(std::size_t figure) {
    return side_of(figure) == TailSide::low ? std::numeric_limits<double>::infinity()
                                            : -std::numeric_limits<double>::infinity();
}

// The pilot: a sixty-fourth of the trials, so that its own selection costs little beside
// the trials' and its samples take about the memory of those kept beyond the thresholds of
// all of them; from PILOT_TRIALS_LEAST (its thresholds would be too rough with fewer) up to
// the options' pilot_trials, and all of them where they are fewer.
constexpr std::uint64_t PILOT_TRIALS_LEAST = 1024;

std::uint64_t pilot_trials(const MonteCarloOptions& options) {
    if (options.keep_every_sample) {
        return options.trials;
    }
    const std::uint64_t most = std::max<std::uint64_t>(options.pilot_trials, 1);
    const std::uint64_t share =
        std::clamp(options.trials / 64, std::min(PILOT_TRIALS_LEAST, most), most);
    return std::min(options.trials, share);
}

class Analysis {
  public:
    Analysis(const model::Build& build, double tolerance_percent, const MonteCarloOptions& options)
        : build_(build),
          t_(tolerance_percent / 100.0),
          seed_(options.seed),
          threads_(std::max(options.threads, 1U)),
          ranks_(options.trials),
          pilot_trials_(pilot_trials(options)),
          pilot_ranks_(pilot_trials_),
          threshold_margin_(options.threshold_margin),
          group_bytes_(options.group_bytes) {}

    std::vector<PositionSpread> run() {
        std::vector<PositionSpread> spreads;
        for (std::size_t first = 0; first < build_.positions.size();) {
            const std::size_t count = group_size(first);
            GroupBuilder builder(build_, first, count);
            const Group group = builder.take();
            const std::vector<std::array<double, FIGURES>> figures = simulate(group);
            for (std::size_t m = 0; m < count; ++m) {
                spreads.push_back(spread_of(group.members[m], figures[m]));
            }
            first += count;
        }
        return spreads;
    }

  private:
    // As many positions from `first` as group_bytes holds, one at least.
    std::size_t group_size(std::size_t first) const {
        std::size_t count = 0;
        double bytes = 0.0;
        for (std::size_t n = first; n < build_.positions.size(); ++n) {
            const double more = bytes_of(build_.positions[n].grounded);
            if (count > 0 && bytes + more > static_cast<double>(group_bytes_)) {
                break;
            }
            bytes += more;
            ++count;
        }
        return count;
    }

    // A position's samples of the pilot, or the samples its collectors keep beyond the
    // thresholds, whichever is more. Without a threshold a collector keeps at most 2k.
    double bytes_of(bool grounded) const {
        const std::size_t figures = grounded ? GROUNDED_FIGURES : FIGURES;
        double pilot = 0.0;
        double kept = 0.0;
        for (std::size_t figure = 0; figure < figures; figure += 1) {
            const std::size_t pilot_count = pilot_ranks_.samples(figure);
            if (figure % 2 == 0) {
                pilot += static_cast<double>(pilot_count);
            }
            if (pilot_trials_ == ranks_.trials) {
                continue;
            }
            kept += expected_kept(figure);
        }
        return std::max(pilot, kept) * static_cast<double>(sizeof(double));
    }

    // About how many samples of all the trials the collectors of a figure keep: those beyond
    // the threshold, or without one at most 2k in each share and the pilot's.
    double expected_kept(std::size_t figure) const {
        const std::size_t pilot_count = pilot_ranks_.samples(figure);
        const std::size_t count = ranks_.samples(figure);
        const std::size_t k = ranks_.rank(figure);
        const std::optional<std::size_t> rank =
            pilot_threshold_rank(pilot_count, count, k, threshold_margin_);
        return rank ? static_cast<double>(count) * static_cast<double>(*rank) /
                          static_cast<double>(pilot_count)
                    : 2.0 * static_cast<double>(k) * (static_cast<double>(threads_) + 1.0);
    }

    // The threads that share a group's trials: as many as SHARES_BYTES holds the buffers of.
    unsigned share_threads(const Group& group) const {
        const std::size_t rows =
            group.streams.size() + group.values.size() + group.conductances.size() + WORKER_ROWS;
        const std::size_t bytes = rows * BLOCK * sizeof(double) + sizeof(BlockSamples);
        return static_cast<unsigned>(std::clamp<std::size_t>(SHARES_BYTES / bytes, 1, threads_));
    }

    // Each member's figures (input low and high, ratio low and high, mismatch high; the
    // input alone for a grounded one), found exactly.
    std::vector<std::array<double, FIGURES>> simulate(const Group& group) {
        const std::size_t members = group.members.size();
        std::vector<std::array<double, FIGURES>> figures(members);
        const bool pilot_is_all = pilot_trials_ == ranks_.trials;
        const unsigned threads = share_threads(group);
        Thresholds thresholds = per_figure<double>(group);
        Thresholds wider = per_figure<double>(group);
        Collectors from_pilot = per_figure<TailCollector>(group);
        {
            PilotSamples pilot(group, pilot_ranks_);
            run_trials(group, 0, pilot_trials_, threads,
                       [&](std::size_t) -> SampleSink& { return pilot; });
            // The figures themselves where the pilot is every trial, else the thresholds and
            // what of the pilot lies beyond them.
            parallel::parallel_for(
                members, selection_threads(pilot_trials_, threads), [&](std::size_t m) {
                    TailSelector selector;
                    for (std::size_t low = 0; low < figures_of(group.members[m]); low += 2) {
                        std::vector<double>& samples = pilot.of(m, low);
                        if (pilot_is_all) {
                            settle_from_all(selector, samples, low, figures[m]);
                        } else {
                            place_thresholds(selector, samples, low, thresholds[m], wider[m],
                                             from_pilot[m]);
                        }
                    }
                });
        }
        if (pilot_is_all) {
            return figures;
        }
        std::vector<std::pair<std::size_t, std::size_t>> missed = settle(
            collect(group, pilot_trials_, thresholds, threads), from_pilot, threads, figures);
        // A threshold was placed too far out: those figures again from every trial, beyond a
        // wider one, and where that too leaves too few, without one.
        for (int pass = 0; pass < 2 && !missed.empty(); ++pass) {
            Thresholds again = per_figure<double>(group);
            Collectors none = per_figure<TailCollector>(group);
            for (const auto& [m, figure] : missed) {
                again[m][figure] = pass == 0 ? *wider[m][figure] : no_threshold(figure);
            }
            missed = settle(collect(group, 0, again, threads), none, threads, figures);
        }
        if (!missed.empty()) {
            throw std::logic_error("a figure was not found among all of its samples");
        }
        return figures;
    }

    // The threads that share the selections over `trials` trials: one where they are too few
    // to pay for starting threads. Each takes about a figure's samples at once.
    static unsigned selection_threads(std::uint64_t trials, unsigned threads) {
        return trials >= SHARE_TRIALS_MIN ? threads : 1;
    }

    // Trials [begin, end) of the group in shares among the threads, each share's samples
    // into the sink it names.
    template <typename SinkOf>
    void run_trials(const Group& group, std::uint64_t begin, std::uint64_t end, unsigned threads,
                    SinkOf&& sink_of) {
        const auto parts = shares(begin, end, threads);
        std::vector<Worker> workers;
        workers.reserve(parts.size());
        for (std::size_t s = 0; s < parts.size(); ++s) {
            workers.emplace_back(build_, group, t_, seed_);
        }
        parallel::parallel_for(parts.size(), threads, [&](std::size_t s) {
            workers[s].start(parts[s].first);
            workers[s].run(parts[s].second, sink_of(s));
        });
    }

    // The pilot holds every trial: a figure (and the other bound of its interval) at its rank.
    void settle_from_all(TailSelector& selector, std::vector<double>& samples, std::size_t low,
                         std::array<double, FIGURES>& figures) const {
        if (low == mismatch_high) {
            figures[low] = selector.upper(samples, ranks_.rank(low)).high;
            return;
        }
        const Tails tails = selector.both(samples, ranks_.rank(low));
        figures[low] = tails.low;
        figures[low + 1] = tails.high;
    }

    // The thresholds of a figure (and of the other bound of its interval) at the pilot's
    // rank for it, and collectors of the pilot's samples beyond them.
    void place_thresholds(TailSelector& selector, std::vector<double>& samples, std::size_t low,
                          std::vector<std::optional<double>>& thresholds,
                          std::vector<std::optional<double>>& wider,
                          std::vector<std::optional<TailCollector>>& kept) const {
        const std::size_t k = ranks_.rank(low);
        const auto place = [&](double margin, std::vector<std::optional<double>>& placed) {
            const std::optional<std::size_t> rank =
                pilot_threshold_rank(samples.size(), ranks_.samples(low), k, margin);
            if (low == mismatch_high) {
                placed[low] = rank ? selector.upper(samples, *rank).high : no_threshold(low);
            } else {
                const Tails tails = rank ? selector.both(samples, *rank) : Tails{};
                placed[low] = rank ? tails.low : no_threshold(low);
                placed[low + 1] = rank ? tails.high : no_threshold(low + 1);
            }
        };
        place(threshold_margin_ + WIDER_MARGIN, wider);
        place(threshold_margin_, thresholds);
        const std::size_t last = low == mismatch_high ? low : low + 1;
        for (std::size_t figure = low; figure <= last; ++figure) {
            kept[figure].emplace(side_of(figure), *thresholds[figure], k);
            kept[figure]->add(samples);
        }
    }

    // Trials from `begin` on, each share into its own collectors beyond `thresholds`.
    std::vector<Collectors> collect(const Group& group, std::uint64_t begin,
                                    const Thresholds& thresholds, unsigned threads) {
        const auto parts = shares(begin, ranks_.trials, threads);
        // Room for a share's expected part of the samples kept, and a little more.
        const double per_share = 1.25 / static_cast<double>(parts.size());
        const auto collectors = [&] {
            Collectors fresh(thresholds.size());
            for (std::size_t m = 0; m < thresholds.size(); ++m) {
                for (std::size_t figure = 0; figure < thresholds[m].size(); ++figure) {
                    if (thresholds[m][figure]) {
                        fresh[m].emplace_back(
                            std::in_place, side_of(figure), *thresholds[m][figure],
                            ranks_.rank(figure),
                            static_cast<std::size_t>(expected_kept(figure) * per_share));
                    } else {
                        fresh[m].emplace_back();
                    }
                }
            }
            return fresh;
        };
        std::vector<CollectorSink> sinks;
        for (std::size_t share = 0; share < parts.size(); ++share) {
            sinks.emplace_back(collectors());
        }
        run_trials(group, begin, ranks_.trials, threads,
                   [&](std::size_t s) -> SampleSink& { return sinks[s]; });
        std::vector<Collectors> result;
        for (CollectorSink& sink : sinks) {
            result.push_back(std::move(sink.collectors()));
        }
        return result;
    }

    // Every figure the shares collected, with what the pilot kept of it, into `figures`;
    // returns the (member, figure) of those whose thresholds left too few samples.
    std::vector<std::pair<std::size_t, std::size_t>> settle(
        std::vector<Collectors> shares_kept, Collectors& from_pilot, unsigned threads,
        std::vector<std::array<double, FIGURES>>& figures) {
        std::vector<std::pair<std::size_t, std::size_t>> wanted;
        for (std::size_t m = 0; m < from_pilot.size(); ++m) {
            for (std::size_t figure = 0; figure < from_pilot[m].size(); ++figure) {
                if (!shares_kept.empty() && shares_kept.front()[m][figure]) {
                    wanted.emplace_back(m, figure);
                }
            }
        }
        std::vector<std::optional<double>> found(wanted.size());
        // Each merge takes a copy of a figure's samples: as many at once as SHARES_BYTES holds.
        double most = 1.0;
        for (std::size_t figure = 0; figure < FIGURES; ++figure) {
            most = std::max(most, expected_kept(figure));
        }
        const auto merges = static_cast<unsigned>(std::clamp<double>(
            static_cast<double>(SHARES_BYTES) / (most * sizeof(double)), 1.0, threads));
        parallel::parallel_for(wanted.size(), selection_threads(ranks_.trials, merges),
                               [&](std::size_t w) {
                                   const auto [m, figure] = wanted[w];
                                   std::vector<TailCollector> parts;
                                   if (from_pilot[m][figure]) {
                                       parts.push_back(std::move(*from_pilot[m][figure]));
                                       from_pilot[m][figure].reset();
                                   }
                                   for (Collectors& share : shares_kept) {
                                       parts.push_back(std::move(*share[m][figure]));
                                       share[m][figure].reset();
                                   }
                                   found[w] = kth_of(parts);
                               });
        std::vector<std::pair<std::size_t, std::size_t>> missed;
        for (std::size_t w = 0; w < wanted.size(); ++w) {
            if (found[w]) {
                figures[wanted[w].first][wanted[w].second] = *found[w];
            } else {
                missed.push_back(wanted[w]);
            }
        }
        return missed;
    }

    // A grounded position's input alone: it has no loss, so its attenuation and mismatch
    // stay 0.
    static PositionSpread spread_of(const Member& member, const std::array<double, FIGURES>& f) {
        PositionSpread spread;
        spread.input_ohms = {f[input_low], f[input_high]};
        if (member.grounded) {
            return spread;
        }
        spread.attenuation_db = {model::loss_db(f[ratio_low]), model::loss_db(f[ratio_high])};
        spread.mismatch_db = model::loss_db(f[mismatch_high]);
        return spread;
    }

    const model::Build& build_;
    const double t_;
    const std::uint64_t seed_;
    const unsigned threads_;
    const Ranks ranks_;
    const std::uint64_t pilot_trials_;
    const Ranks pilot_ranks_;
    const double threshold_margin_;
    const std::size_t group_bytes_;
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
    Spread spread;
    spread.positions = Analysis(build, tolerance_percent, options).run();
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
