#include "topology/relay_search.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "model/divider.h"
#include "standard/candidates.h"

namespace attenuator::topology {
namespace {

using model::Resistor;

constexpr double NONE_FOUND = std::numeric_limits<double>::infinity();

// One code's figures in the chain grown so far: its loss and what its input presents.
struct CodeState {
    double attenuation_db = 0.0;
    double input = 0.0;
};

// The chain behind every stage: the termination across the load, or the load alone; the
// same figures, rounding for rounding, as model::response gives the termination's section.
CodeState terminated(const std::optional<Resistor>& termination, double load) {
    if (!termination) {
        return {0.0, load};
    }
    return {0.0 + model::attenuation_db(0.0, termination->value, load),
            model::input_resistance(0.0, termination->value, load)};
}

// A stage in front of a code, as model::response adds one divider.
CodeState in_front(const CodeState& behind, double series, double shunt) {
    return {behind.attenuation_db + model::attenuation_db(series, shunt, behind.input),
            model::input_resistance(series, shunt, behind.input)};
}

// The codes of a chain grown from the load end in slots: with d stages chosen (the last d of
// the chain), slots 0 ... 2^d - 1 hold every code of those stages, and choosing the stage in
// front of them fills slots 2^d ... 2^(d+1) - 1 with the same codes and that stage switched
// in, so slot 2^d is the code of that stage alone.
class CodeSlots {
  public:
    explicit CodeSlots(const model::IdealDesign& design)
        : stages_(relay_stage_count(design)), source_(design.source) {
        const std::size_t count = std::size_t{1} << stages_;
        codes_.assign(count, 0);
        for (int depth = 0; depth < stages_; ++depth) {
            const std::size_t half = std::size_t{1} << depth;
            for (std::size_t i = 0; i < half; ++i) {
                codes_[half + i] = codes_[i] | (std::uint32_t{1} << stage_at(depth));
            }
        }
        for (const model::IdealPosition& position : design.positions) {
            targets_.push_back(position.attenuation_db);
        }
        states_.resize(count);
    }

    int stages() const { return stages_; }

    // The stage (0-based) chosen at depth: the natural order from the output back.
    int stage_at(int depth) const { return stages_ - 1 - depth; }

    void start(const CodeState& behind) { states_[0] = behind; }
    const CodeState& state(std::size_t slot) const { return states_[slot]; }

    double error_db(std::size_t slot) const {
        return std::fabs(states_[slot].attenuation_db - targets_[codes_[slot]]);
    }
    double deviation(std::size_t slot) const { return std::fabs(states_[slot].input - source_); }

    // Fills the slots of depth + 1 from those of depth; the worst of the new codes so far
    // within the limits, or false as soon as one passes a limit (error_limit, then
    // deviation_limit, each reached only when passed strictly or, with `or_equal`, also
    // when met).
    struct Limits {
        double error_db = NONE_FOUND;
        bool error_or_equal = false;
        double deviation = NONE_FOUND;
    };
    bool grow(int depth, double series, double shunt, const Limits& limits, RelayWorst& worst,
              std::int64_t& work) {
        const std::size_t half = std::size_t{1} << depth;
        for (std::size_t i = 0; i < half; ++i) {
            states_[half + i] = in_front(states_[i], series, shunt);
            ++work;
            const double error = error_db(half + i);
            const double deviation_here = deviation(half + i);
            if (passes(limits, error, deviation_here)) {
                return false;
            }
            worst.attenuation_db = std::max(worst.attenuation_db, error);
            worst.input_ohm = std::max(worst.input_ohm, deviation_here);
        }
        return true;
    }

    // Whether `stage` (0-based, one not chosen yet) in front of the codes of slots first ...
    // end - 1, the stages between them bypassed, keeps those codes within limits. Those
    // codes' figures are final whatever the stages between become, so values that fail here
    // fail in every way of completing the chain.
    bool fits_in_front(std::size_t first, std::size_t end, int stage, double series, double shunt,
                       const Limits& limits, std::int64_t& work) const {
        const std::uint32_t bit = std::uint32_t{1} << stage;
        // The deepest codes first: they gather the most error.
        for (std::size_t i = end; i-- > first;) {
            const CodeState state = in_front(states_[i], series, shunt);
            ++work;
            if (passes(limits, std::fabs(state.attenuation_db - targets_[codes_[i] | bit]),
                       std::fabs(state.input - source_))) {
                return false;
            }
        }
        return true;
    }

  private:
    static bool passes(const Limits& limits, double error, double deviation) {
        return error > limits.error_db || (limits.error_or_equal && error >= limits.error_db) ||
               deviation > limits.deviation;
    }

    int stages_;
    double source_;
    std::vector<std::uint32_t> codes_;  // by slot: its code
    std::vector<double> targets_;       // by code: its ideal loss
    std::vector<CodeState> states_;
};

// What the rule prefers once the error is within its limit: the smaller worst input
// deviation, then the smaller worst error.
bool preferred(const RelayWorst& a, const RelayWorst& b) {
    if (a.input_ohm != b.input_ohm) {
        return a.input_ohm < b.input_ohm;
    }
    return a.attenuation_db < b.attenuation_db;
}

struct Found {
    RelayChoice choice;
    RelayWorst worst;
};

// The candidates of every resistor and the two searches over them.
class RelaySearch {
  public:
    RelaySearch(const model::IdealDesign& design, const standard::ValueSet& series, bool combine,
                int window)
        : design_(design), slots_(design) {
        const auto per_side = static_cast<std::size_t>(std::max(window, 1));
        for (const StageValues& ideal : ideal_stages(design)) {
            series_.push_back(standard::candidates(series, ideal.series, combine, per_side));
            shunts_.push_back(standard::candidates(series, ideal.shunt, combine, per_side));
        }
        if (const std::optional<double> ideal = ideal_termination(design.source, design.load)) {
            for (const Resistor& value : standard::candidates(series, *ideal, combine, per_side)) {
                terminations_.emplace_back(value);
            }
        } else {
            terminations_.emplace_back(std::nullopt);
        }
        const std::size_t stages = series_.size();
        chosen_.resize(stages);
        domains_.assign(stages + 1, std::vector<std::vector<Candidate>>(stages));
    }

    // Whether some pass ran out of work before its end.
    bool bounded() const { return bounded_; }

    // The choice with the smallest worst error, starting from the best of seeds.
    Found least_error(std::span<const RelayChoice> seeds) {
        return pass(Goal::error, NONE_FOUND, seeds);
    }

    // The rule's choice among those whose worst error is within limit, starting from the
    // best of the seeds that meet it.
    Found settled(double limit, std::span<const RelayChoice> seeds) {
        return pass(Goal::input, limit, seeds);
    }

  private:
    // The smallest worst error; or the smallest worst input deviation, then error, with
    // every code's error within limit_.
    enum class Goal { error, input };

    // One stage's pair of values and the figures of its code alone.
    struct Candidate {
        std::uint32_t series = 0;  // indices into the stage's candidates
        std::uint32_t shunt = 0;
        double error_db = 0.0;
        double deviation = 0.0;
    };

    // Whether this pass has run out of work; a pass that has leaves the search bounded.
    bool exhausted() {
        if (work_ <= RELAY_SEARCH_WORK) {
            return false;
        }
        bounded_ = true;
        return true;
    }

    // Whether a complete choice, or a bound on every completion, beats the best found.
    bool beats(const RelayWorst& worst) const {
        if (goal_ == Goal::error) {
            return worst.attenuation_db < best_.worst.attenuation_db;
        }
        return worst.attenuation_db <= limit_ && preferred(worst, best_.worst);
    }

    // What every code must keep to for a choice to beat the best found.
    CodeSlots::Limits limits() const {
        if (goal_ == Goal::error) {
            return {best_.worst.attenuation_db, true, NONE_FOUND};
        }
        return {limit_, false, best_.worst.input_ohm};
    }

    // A candidate of a domain (in the goal's order) past which none fits: its code alone
    // is already beyond the best found.
    bool past_the_rest(const Candidate& candidate) const {
        if (goal_ == Goal::error) {
            return candidate.error_db >= best_.worst.attenuation_db;
        }
        return candidate.deviation > best_.worst.input_ohm;
    }

    // One pass towards goal, starting from the best of seeds, over every termination, those
    // whose code 0 (the termination alone) comes nearest to the source first: a good choice
    // found early bounds the rest.
    Found pass(Goal goal, double limit, std::span<const RelayChoice> seeds) {
        goal_ = goal;
        limit_ = limit;
        work_ = 0;
        best_ = {{}, {NONE_FOUND, NONE_FOUND}};
        for (const RelayChoice& seed : seeds) {
            const RelayWorst worst = relay_worst(design_, seed);
            if (beats(worst)) {
                best_ = {seed, worst};
            }
        }
        struct Behind {
            CodeState state;
            std::size_t termination;
        };
        std::vector<Behind> order;
        for (std::size_t t = 0; t < terminations_.size(); ++t) {
            order.push_back({terminated(terminations_[t], design_.load), t});
        }
        std::stable_sort(order.begin(), order.end(), [this](const Behind& a, const Behind& b) {
            return std::fabs(a.state.input - design_.source) <
                   std::fabs(b.state.input - design_.source);
        });
        for (const Behind& behind : order) {
            termination_ = behind.termination;
            slots_.start(behind.state);
            const RelayWorst base{slots_.error_db(0), slots_.deviation(0)};
            if (exhausted() || !beats(base)) {
                continue;
            }
            prepare();
            descend(0, base);
        }
        return best_;
    }

    // The domains of depth 0: every pair of values of each stage whose code alone keeps
    // within the limit, in the goal's order (by the error of that code, or its deviation).
    void prepare() {
        const CodeState& base = slots_.state(0);
        for (std::size_t k = 0; k < series_.size(); ++k) {
            std::vector<Candidate>& domain = domains_[0][k];
            domain.clear();
            const double target = design_.positions[std::size_t{1} << k].attenuation_db;
            for (std::uint32_t s = 0; s < series_[k].size(); ++s) {
                for (std::uint32_t p = 0; p < shunts_[k].size(); ++p) {
                    const CodeState state =
                        in_front(base, series_[k][s].value, shunts_[k][p].value);
                    ++work_;
                    const Candidate candidate{s, p, std::fabs(state.attenuation_db - target),
                                              std::fabs(state.input - design_.source)};
                    if (candidate.error_db <= limit_) {
                        domain.push_back(candidate);
                    }
                }
            }
            const bool by_error = goal_ == Goal::error;
            std::stable_sort(
                domain.begin(), domain.end(), [by_error](const Candidate& a, const Candidate& b) {
                    return by_error ? a.error_db < b.error_db : a.deviation < b.deviation;
                });
        }
    }

    // The domains of depth + 1 from those of depth, the stage of depth just chosen: of each
    // stage still to choose, the values that keep the new codes (that stage in front of the
    // chosen stage and the ones behind it) within limits. A value that fails them fails in
    // every completion, since those codes' figures are final. False when a domain empties,
    // or the best each can do bounds the choice out.
    bool narrow(int depth, const RelayWorst& grown) {
        const CodeSlots::Limits now = limits();
        const std::size_t half = std::size_t{1} << depth;
        RelayWorst bound = grown;
        for (int later = depth + 1; later < slots_.stages(); ++later) {
            const auto k = static_cast<std::size_t>(slots_.stage_at(later));
            std::vector<Candidate>& domain = domains_[static_cast<std::size_t>(depth + 1)][k];
            domain.clear();
            double least_error = NONE_FOUND;
            for (const Candidate& candidate : domains_[static_cast<std::size_t>(depth)][k]) {
                if (past_the_rest(candidate)) {
                    break;
                }
                if (slots_.fits_in_front(half, 2 * half, slots_.stage_at(later),
                                         series_[k][candidate.series].value,
                                         shunts_[k][candidate.shunt].value, now, work_)) {
                    domain.push_back(candidate);
                    least_error = std::min(least_error, candidate.error_db);
                }
            }
            if (domain.empty()) {
                return false;
            }
            bound.attenuation_db = std::max(bound.attenuation_db, least_error);
            if (goal_ == Goal::input) {
                bound.input_ohm = std::max(bound.input_ohm, domain.front().deviation);
            }
            if (!beats(bound)) {
                return false;
            }
        }
        return true;
    }

    void descend(int depth, const RelayWorst& worst) {
        if (depth == slots_.stages()) {
            if (beats(worst)) {
                record(worst);
            }
            return;
        }
        const auto k = static_cast<std::size_t>(slots_.stage_at(depth));
        for (const Candidate& candidate : domains_[static_cast<std::size_t>(depth)][k]) {
            if (past_the_rest(candidate) || exhausted()) {
                return;
            }
            RelayWorst grown = worst;
            if (!slots_.grow(depth, series_[k][candidate.series].value,
                             shunts_[k][candidate.shunt].value, limits(), grown, work_) ||
                !beats(grown) || !narrow(depth, grown)) {
                continue;
            }
            chosen_[k] = candidate;
            descend(depth + 1, grown);
        }
    }

    void record(const RelayWorst& worst) {
        RelayChoice choice;
        for (std::size_t k = 0; k < series_.size(); ++k) {
            choice.stages.push_back({series_[k][chosen_[k].series], shunts_[k][chosen_[k].shunt]});
        }
        choice.termination = terminations_[termination_];
        best_ = {std::move(choice), worst};
    }

    const model::IdealDesign& design_;
    CodeSlots slots_;
    std::vector<std::vector<Resistor>> series_;  // by stage, 0-based
    std::vector<std::vector<Resistor>> shunts_;
    std::vector<std::optional<Resistor>> terminations_;
    // By depth, by stage: the values still open to the stages not yet chosen.
    std::vector<std::vector<std::vector<Candidate>>> domains_;
    std::vector<Candidate> chosen_;
    std::size_t termination_ = 0;
    Goal goal_ = Goal::error;
    double limit_ = NONE_FOUND;
    std::int64_t work_ = 0;  // in this pass
    bool bounded_ = false;
    Found best_;
};

}  // namespace

RelayWorst relay_worst(const model::IdealDesign& design, const RelayChoice& choice) {
    CodeSlots slots(design);
    slots.start(terminated(choice.termination, design.load));
    RelayWorst worst{slots.error_db(0), slots.deviation(0)};
    std::int64_t work = 0;
    for (int depth = 0; depth < slots.stages(); ++depth) {
        const RelayParts& stage = choice.stages[static_cast<std::size_t>(slots.stage_at(depth))];
        slots.grow(depth, stage.series.value, stage.shunt.value, {}, worst, work);
    }
    return worst;
}

RelayChoice rounded_relay(const model::IdealDesign& design, const standard::ValueSet& series,
                          bool combine) {
    return {relay_values(
        design, [&](double ideal) { return standard::nearest_resistor(series, ideal, combine); })};
}

RelayChoice choose_relay_values(const model::IdealDesign& design, const standard::ValueSet& series,
                                bool combine, const standard::ChoiceRule& rule) {
    RelaySearch singles(design, series, false, rule.window);
    const RelayChoice rounded = rounded_relay(design, series, false);
    const RelayChoice rounded_seeds[] = {rounded};
    const Found least = singles.least_error(rounded_seeds);
    const RelayChoice single_seeds[] = {rounded, least.choice};
    const auto finished = [](Found found, std::initializer_list<const RelaySearch*> searches) {
        for (const RelaySearch* search : searches) {
            found.choice.exact = found.choice.exact && !search->bounded();
        }
        return std::move(found.choice);
    };
    if (!combine) {
        return finished(singles.settled(least.worst.attenuation_db + rule.slack_db, single_seeds),
                        {&singles});
    }
    RelaySearch pairs(design, series, true, rule.window);
    const RelayChoice rounded_pairs = rounded_relay(design, series, true);
    const RelayChoice pair_seeds[] = {rounded_pairs, least.choice};
    const Found least_paired = pairs.least_error(pair_seeds);
    using SettledRelay = standard::SettledChoice<Found>;
    const Found chosen = standard::settle_with_pairs<Found>(
        least.worst.attenuation_db, least_paired.worst.attenuation_db, rule.slack_db, design.source,
        [&](double limit) -> SettledRelay {
            const Found single = singles.settled(limit, single_seeds);
            return {single, single.worst.input_ohm};
        },
        [&](double limit, const Found* single) -> SettledRelay {
            std::vector<RelayChoice> seeds{least_paired.choice};
            if (single != nullptr) {
                seeds.push_back(single->choice);
            }
            seeds.push_back(rounded_pairs);
            const Found paired = pairs.settled(limit, seeds);
            return {paired, paired.worst.input_ohm};
        });
    return finished(chosen, {&singles, &pairs});
}

model::Build relay_choice_build(const model::IdealDesign& design, const RelayChoice& choice) {
    return relay_build(design, choice, natural_order(relay_stage_count(design)));
}

}  // namespace attenuator::topology
