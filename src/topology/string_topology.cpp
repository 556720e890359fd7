#include "topology/string_topology.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/divider.h"
#include "standard/candidates.h"
#include "standard/selection.h"
#include "topology/exact_string_search.h"

namespace attenuator::topology {

namespace {

using model::Arm;
using model::Resistor;
using standard::Score;
using standard::ValueSet;
using StringPath = std::vector<Resistor>;  // s_2 ... s_N

constexpr double NO_LIMIT = std::numeric_limits<double>::infinity();

// What a position's shunt is picked for, behind the R1 that a string gives it.
enum class Goal {
    // The smallest |attenuation error|, then the smallest input deviation.
    attenuation,
    // Of the shunts within the attenuation limit, the smallest input deviation, then the
    // smallest |attenuation error|.
    input,
    // Of the shunts within both limits, a single value where one is, then the smallest
    // |attenuation error|: the string's worst errors are settled, the rest is the builder's.
    built,
};

struct Limits {
    double attenuation_db = NO_LIMIT;
    double input_ohm = NO_LIMIT;
};

struct ShuntPick {
    std::optional<Resistor> r2;
    Score score;
    bool meets_limits = false;  // the pick keeps within the limits of its goal
};

// Whether the shunt r2 with score is to be taken over the one kept, for goal.
bool preferred_for(Goal goal, const ShuntPick& kept, const Resistor& r2, const Score& score) {
    const double error = std::fabs(score.error_db);
    const double kept_error = std::fabs(kept.score.error_db);
    switch (goal) {
        case Goal::attenuation:
            return error != kept_error ? error < kept_error
                                       : score.input_deviation < kept.score.input_deviation;
        case Goal::input:
            return score.input_deviation != kept.score.input_deviation
                       ? score.input_deviation < kept.score.input_deviation
                       : error < kept_error;
        case Goal::built: {
            const bool single = r2.join == model::Join::single;
            const bool kept_single = kept.r2 && kept.r2->join == model::Join::single;
            return single != kept_single ? single : error < kept_error;
        }
    }
    return false;
}

// The worst errors of a string over positions 2 ... N (position 1, the wire, has no error
// and its shunt is the same whatever the string); a mute position adds its input deviation
// alone.
struct Worst {
    double attenuation_db = 0.0;
    double input_ohm = 0.0;
};

// The two simple ways to choose the string, from which the search starts.
enum class StringMethod {
    // Each s_n the candidate nearest to the ideal R1(n) - R1(n - 1).
    round_each,
    // Each s_n the candidate nearest to ideal R1(n) minus the sum chosen so far.
    track_sum,
};

// The number of the input put in front of a string whose position 1 loses: the searches take
// their first position for the wire at the input, and that one is not built.
constexpr int INPUT_NUMBER = 0;

// A mute position grounds the end of the string: only the last, after another, can be one.
void check_mute_last(const model::IdealDesign& design) {
    for (std::size_t n = 0; n < design.positions.size(); ++n) {
        if (design.positions[n].mute && (n == 0 || n + 1 != design.positions.size())) {
            throw std::invalid_argument("position " + std::to_string(n + 1) +
                                        " is a mute position but not the last after another");
        }
    }
}

// The design as the searches take it: with the input in front where position 1 loses.
model::IdealDesign searched_design(const model::IdealDesign& design) {
    if (design.positions.empty() || !design.positions.front().string_resistor) {
        return design;
    }
    model::IdealDesign searched = design;
    model::IdealPosition input;
    input.number = INPUT_NUMBER;
    searched.positions.insert(searched.positions.begin(), input);
    return searched;
}

// Strings kept at each position by the search.
constexpr std::size_t BEAM_WIDTH = 48;

// Halvings of a limit the search tries, on a log scale since the answer may be anywhere
// from the starting strings' error down to a ten-thousandth of it.
constexpr int LIMIT_HALVINGS = 12;

struct Node {
    double sum = 0.0;  // R1 at this position
    std::uint32_t parent = 0;
    Resistor string_resistor;
};

class Builder {
  public:
    Builder(const model::IdealDesign& design, const ValueSet& series, bool combine,
            const standard::ChoiceRule& rule)
        : design_(design), series_(series), combine_(combine), rule_(rule) {}

    std::size_t count() const { return design_.positions.size(); }

    // The shunt of position index i >= 1 behind a string summing to r1, for goal.
    ShuntPick pick(std::size_t i, double r1, Goal goal, const Limits& limits);

    StringPath simple(StringMethod method) const {
        StringPath path;
        double sum = 0.0;
        for (std::size_t i = 1; i < count(); ++i) {
            const double aim =
                method == StringMethod::round_each ? ideal_string_resistor(i) : ideal_r1(i) - sum;
            path.push_back(standard::nearest_resistor(series_, aim, combine_));
            sum += path.back().value;
        }
        return path;
    }

    // The worst errors of a whole string, each shunt picked for goal; an input deviation
    // without end where a position has no shunt within the limits.
    Worst worst_of(const StringPath& path, Goal goal, const Limits& limits) {
        Worst worst;
        double sum = 0.0;
        for (std::size_t i = 1; i < count(); ++i) {
            sum += path[i - 1].value;
            const ShuntPick shunt = pick(i, sum, goal, limits);
            worst.attenuation_db = std::max(worst.attenuation_db, std::fabs(shunt.score.error_db));
            worst.input_ohm = std::max(worst.input_ohm,
                                       shunt.meets_limits ? shunt.score.input_deviation : NO_LIMIT);
        }
        return worst;
    }

    std::optional<StringPath> within(Goal goal, const Limits& limits);

    // The shunts of positions 2 ... N behind path, each picked within limits.
    std::vector<std::optional<Resistor>> shunts_within(const StringPath& path,
                                                       const Limits& limits) {
        std::vector<std::optional<Resistor>> shunts;
        double sum = 0.0;
        for (std::size_t i = 1; i < count(); ++i) {
            sum += path[i - 1].value;
            shunts.push_back(pick(i, sum, Goal::built, limits).r2);
        }
        return shunts;
    }

    // The build of path with shunts at positions 2 ... N, position by position its string
    // resistor and then its shunt.
    model::Build build(const StringPath& path, const std::vector<std::optional<Resistor>>& shunts) {
        model::Build build;
        build.load = design_.load;
        build.tapped_chain = true;
        model::Section tap;
        for (std::size_t i = 0; i < count(); ++i) {
            const model::IdealPosition& ideal = design_.positions[i];
            if (ideal.number == INPUT_NUMBER) {
                continue;
            }
            std::optional<Resistor> shunt;
            if (i == 0) {
                shunt = first_shunt();
            } else {
                tap.series.push_back(model::add_part(
                    build, {path[i - 1], {ideal.number, Arm::series}, ideal_string_resistor(i)}));
                shunt = shunts[i - 1];
            }
            model::Section divider = tap;
            if (shunt) {
                divider.shunt = model::add_part(
                    build, {*shunt, {ideal.number, Arm::shunt}, *model::ideal_shunt(ideal)});
            }
            build.positions.push_back({{std::move(divider)}, ideal.mute});
        }
        return build;
    }

    model::Build build(const StringPath& path, const Limits& limits) {
        return build(path, shunts_within(path, limits));
    }

  private:
    double ideal_r1(std::size_t i) const { return design_.positions[i].r1; }
    // The ideal string resistor at position index i >= 1.
    double ideal_string_resistor(std::size_t i) const {
        return design_.positions[i].string_resistor.value_or(0.0);
    }

    // The shunt of position 1, behind the wire: the rule's choice among the candidates
    // around the ideal shunt, all without attenuation, so by the input alone.
    std::optional<Resistor> first_shunt() {
        const model::IdealPosition& first = design_.positions.front();
        const std::optional<double> ideal = model::ideal_shunt(first);
        if (!ideal) {
            return std::nullopt;
        }
        scratch_.clear();
        standard::append_candidates(series_, *ideal, combine_, standard::SINGLES_PER_SIDE,
                                    scratch_);
        scored_.clear();
        for (const Resistor& candidate : scratch_) {
            scored_.push_back({standard::score_of(0.0, candidate.value, design_.source,
                                                  design_.load, first.attenuation_db),
                               static_cast<int>(candidate.part_count())});
        }
        return scratch_[standard::choose(scored_, rule_.slack_db,
                                         standard::pair_margin_ohm(design_.source))];
    }

    // The R1 values at position index i that make a single series shunt next to the ideal
    // one exact: a string reaching one of them leaves that position no error.
    void exact_sums(std::size_t i, double low, double high, std::vector<double>& out) const;

    const model::IdealDesign& design_;
    ValueSet series_;
    bool combine_;
    standard::ChoiceRule rule_;  // its window: the series steps R1(n) may lie from its ideal
    std::vector<Resistor> scratch_;
    std::vector<standard::Scored> scored_;
};

ShuntPick Builder::pick(std::size_t i, double r1, Goal goal, const Limits& limits) {
    const double target = design_.positions[i].attenuation_db;
    const auto within_limits = [&](const Score& score) {
        return std::fabs(score.error_db) <= limits.attenuation_db &&
               (goal == Goal::attenuation || score.input_deviation <= limits.input_ohm);
    };
    if (design_.positions[i].mute) {
        // The end of the string tied to ground: no loss to miss, and the source sees R1.
        const Score score = standard::mute_score(r1, design_.source);
        return ShuntPick{std::nullopt, score, within_limits(score)};
    }
    if (!model::ideal_shunt(design_.positions[i])) {
        const Score score =
            standard::score_of(r1, std::nullopt, design_.source, design_.load, target);
        return ShuntPick{std::nullopt, score, within_limits(score)};
    }
    const std::optional<double> exact = model::exact_shunt(r1, design_.load, target);
    const double aim = exact.value_or(standard::HIGHEST_VALUE);
    scratch_.clear();
    standard::append_candidates(series_, aim, combine_, standard::SINGLES_PER_SIDE, scratch_);
    ShuntPick best;
    bool found = false;
    const auto consider = [&](const Resistor& candidate, const Score& score) {
        if (!found || preferred_for(goal, best, candidate, score)) {
            best = ShuntPick{candidate, score, false};
            found = true;
        }
    };
    if (goal == Goal::attenuation) {
        // The loss falls as the shunt grows, so the smallest error is at the nearest
        // candidate on either side of the exact shunt: only those two need their loss worked
        // out. Without an exact shunt the largest candidate comes closest.
        const Resistor* below = nullptr;
        const Resistor* above = nullptr;
        for (const Resistor& candidate : scratch_) {
            if ((!exact || candidate.value <= aim) &&
                (below == nullptr || candidate.value > below->value)) {
                below = &candidate;
            }
            if (exact && candidate.value >= aim &&
                (above == nullptr || candidate.value < above->value)) {
                above = &candidate;
            }
        }
        for (const Resistor* candidate : {below, above}) {
            if (candidate != nullptr) {
                consider(*candidate, standard::score_of(r1, candidate->value, design_.source,
                                                        design_.load, target));
            }
        }
        best.meets_limits = within_limits(best.score);
        return best;
    }
    for (const Resistor& candidate : scratch_) {
        const Score score =
            standard::score_of(r1, candidate.value, design_.source, design_.load, target);
        if (within_limits(score)) {
            consider(candidate, score);
        }
    }
    if (!found) {
        // Nothing within the limits: the smallest error, marked as beyond them.
        ShuntPick fallback = pick(i, r1, Goal::attenuation, {});
        fallback.meets_limits = false;
        return fallback;
    }
    best.meets_limits = true;
    return best;
}

void Builder::exact_sums(std::size_t i, double low, double high, std::vector<double>& out) const {
    out.clear();
    if (!model::ideal_shunt(design_.positions[i])) {
        return;
    }
    const double target = design_.positions[i].attenuation_db;
    const std::span<const double> values = series_.values();
    // The exact shunt grows with R1: the shunts for R1 in [low, high] lie between these.
    const double from =
        model::exact_shunt(low, design_.load, target).value_or(standard::HIGHEST_VALUE);
    const double to =
        model::exact_shunt(high, design_.load, target).value_or(standard::HIGHEST_VALUE);
    auto first = std::lower_bound(values.begin(), values.end(), from);
    auto last = std::upper_bound(values.begin(), values.end(), to);
    if (first != values.begin()) {
        --first;
    }
    if (last != values.end()) {
        ++last;
    }
    if (last <= first) {
        return;
    }
    for (auto shunt = first; shunt != last; ++shunt) {
        out.push_back(model::exact_series(*shunt, design_.load, target));
    }
}

// A string whose every position has a shunt within the limits of goal and whose every R1(n)
// lies within the window's series steps of the ideal, if the search finds one. Each level
// keeps at most BEAM_WIDTH strings, one per slice of the window.
std::optional<StringPath> Builder::within(Goal goal, const Limits& limits) {
    struct Sliced {
        double distance;  // from the ideal R1
        std::size_t index;
    };
    // The slice of the window [low, high] a sum lies in, 0 ... BEAM_WIDTH.
    const auto slice_of = [](double sum, double low, double high) {
        const double slice = (sum - low) / (high - low) * static_cast<double>(BEAM_WIDTH);
        return std::min(static_cast<std::size_t>(std::max(slice, 0.0)), BEAM_WIDTH);
    };
    std::vector<std::size_t> slice_starts(BEAM_WIDTH + 2);
    std::vector<double> tried;
    std::vector<std::vector<Node>> levels(count());
    levels[0].push_back(Node{});
    std::vector<Node> grown;
    std::vector<Resistor> around_ideal;
    std::vector<Resistor> options;
    std::vector<double> exact;
    std::vector<Sliced> slices;
    for (std::size_t i = 1; i < count(); ++i) {
        const std::vector<Node>& previous = levels[i - 1];
        const double ideal = ideal_r1(i);
        const R1Window allowed = r1_window(ideal, series_, rule_.window);
        const double low = allowed.low;
        const double high = allowed.high;
        exact_sums(i, low, high, exact);
        // The values around the ideal string resistor are the same for every kept string.
        around_ideal.clear();
        standard::append_candidates(series_, ideal_string_resistor(i), combine_,
                                    standard::SINGLES_PER_SIDE, around_ideal);

        // From every kept string: the values around the ideal string resistor, around the
        // one that brings the sum back to the ideal, and around those that reach an exact sum.
        grown.clear();
        for (std::size_t p = 0; p < previous.size(); ++p) {
            const double from = previous[p].sum;
            options.assign(around_ideal.begin(), around_ideal.end());
            standard::append_candidates(series_, ideal - from, combine_, standard::SINGLES_PER_SIDE,
                                        options);
            for (double sum : exact) {
                if (sum > from && sum >= low && sum <= high) {
                    standard::append_candidates(series_, sum - from, false,
                                                standard::SINGLES_PER_SIDE, options);
                }
            }
            for (const Resistor& option : options) {
                const double sum = from + option.value;
                if (sum >= low && sum <= high) {
                    grown.push_back(Node{sum, static_cast<std::uint32_t>(p), option});
                }
            }
        }

        // One string per slice of the window, the one nearest the ideal that keeps within
        // the limit: which later positions can still be met depends on where the sums lie,
        // so they are kept spread over the window.
        // The strings go to their slices in the order they were grown; within a slice the
        // nearest is tried first, and usually keeps within the limit.
        std::fill(slice_starts.begin(), slice_starts.end(), 0);
        for (const Node& node : grown) {
            ++slice_starts[slice_of(node.sum, low, high) + 1];
        }
        std::partial_sum(slice_starts.begin(), slice_starts.end(), slice_starts.begin());
        slices.resize(grown.size());
        std::vector<std::size_t> next(slice_starts.begin(), slice_starts.end() - 1);
        for (std::size_t g = 0; g < grown.size(); ++g) {
            slices[next[slice_of(grown[g].sum, low, high)]++] =
                Sliced{std::fabs(grown[g].sum - ideal), g};
        }
        std::vector<Node>& level = levels[i];
        for (std::size_t slice = 0; slice + 1 < slice_starts.size(); ++slice) {
            tried.clear();
            for (std::size_t first = slice_starts[slice]; first < slice_starts[slice + 1];
                 ++first) {
                const auto nearest = std::min_element(
                    slices.begin() + static_cast<std::ptrdiff_t>(first),
                    slices.begin() + static_cast<std::ptrdiff_t>(slice_starts[slice + 1]),
                    [](const Sliced& a, const Sliced& b) { return a.distance < b.distance; });
                std::swap(*nearest, slices[first]);
                const Node& node = grown[slices[first].index];
                if (std::find(tried.begin(), tried.end(), node.sum) != tried.end()) {
                    continue;
                }
                tried.push_back(node.sum);
                if (pick(i, node.sum, goal, limits).meets_limits) {
                    level.push_back(node);
                    break;
                }
            }
        }
        if (level.empty()) {
            return std::nullopt;
        }
    }

    const std::vector<Node>& last = levels.back();
    const double ideal = ideal_r1(count() - 1);
    std::size_t best = 0;
    for (std::size_t j = 1; j < last.size(); ++j) {
        if (std::fabs(last[j].sum - ideal) < std::fabs(last[best].sum - ideal)) {
            best = j;
        }
    }
    StringPath path(count() - 1);
    for (std::size_t i = count() - 1; i >= 1; --i) {
        const Node& node = levels[i][best];
        path[i - 1] = node.string_resistor;
        best = node.parent;
    }
    return path;
}

struct Found {
    StringPath path;
    Worst worst;
};

// The best of the carried strings (not all empty) and the simple methods by the worst
// error that goal minimises, then strings within ever smaller limits of it.
Found searched(Builder& builder, Goal goal, double attenuation_limit,
               std::vector<StringPath> carried) {
    carried.push_back(builder.simple(StringMethod::round_each));
    carried.push_back(builder.simple(StringMethod::track_sum));
    const Limits start{attenuation_limit, NO_LIMIT};
    const auto measure = [&](const Worst& worst) {
        return goal == Goal::attenuation ? worst.attenuation_db : worst.input_ohm;
    };
    std::optional<Found> best;
    for (const StringPath& path : carried) {
        const Worst worst = builder.worst_of(path, goal, start);
        if (!best || measure(worst) < measure(best->worst)) {
            best = Found{path, worst};
        }
    }
    double failed = 0.0;  // a limit no string was found within
    for (int halving = 0; halving < LIMIT_HALVINGS && measure(best->worst) > 0.0 &&
                          std::isfinite(measure(best->worst));
         ++halving) {
        const double known = measure(best->worst);
        const double limit = std::sqrt(std::max(failed, known * 1e-4) * known);
        Limits limits = start;
        (goal == Goal::attenuation ? limits.attenuation_db : limits.input_ohm) = limit;
        const std::optional<StringPath> found = builder.within(goal, limits);
        const Worst worst = found ? builder.worst_of(*found, goal, start) : Worst{};
        if (found && measure(worst) <= known) {
            best = Found{*found, worst};
        } else {
            failed = limit;
        }
    }
    return *best;
}

// A string the rule settles on, and the limits its shunts are then picked within.
struct Settled {
    Found found;
    Limits limits;
};

// The string with the smallest worst input deviation whose every position keeps within
// attenuation_limit, starting from carried (one of them within it).
Settled settled(Builder& builder, double attenuation_limit, std::vector<StringPath> carried) {
    const Found input = searched(builder, Goal::input, attenuation_limit, std::move(carried));
    return Settled{input, Limits{attenuation_limit, input.worst.input_ohm}};
}

}  // namespace

model::Build ideal_string(const model::IdealDesign& design) {
    if (design.positions.empty()) {
        throw std::invalid_argument("a string has at least one position");
    }
    check_mute_last(design);
    model::Build build;
    build.load = design.load;
    build.tapped_chain = true;
    // Position 1 is the wire at the input, or where it loses, the first link's end.
    const bool first_link = design.positions.front().string_resistor.has_value();
    if (!first_link && design.positions.front().r1 != 0.0) {
        throw std::invalid_argument("a string's position 1 is the input or has a link from it");
    }
    std::vector<std::size_t> links;
    for (std::size_t n = first_link ? 0 : 1; n < design.positions.size(); ++n) {
        const model::IdealPosition& ideal = design.positions[n];
        const double resistor = ideal.string_resistor.value_or(0.0);
        if (!(resistor > 0.0 && std::isfinite(resistor))) {
            throw std::invalid_argument("position " + std::to_string(n + 1) +
                                        " has no positive finite string resistor");
        }
        links.push_back(model::add_part(
            build, {model::single(resistor), {ideal.number, Arm::series}, resistor}));
    }
    model::Section tap;
    for (std::size_t n = 0; n < design.positions.size(); ++n) {
        const model::IdealPosition& ideal = design.positions[n];
        if (n > 0 || first_link) {
            tap.series.push_back(links[tap.series.size()]);
        }
        model::Section divider = tap;
        if (const std::optional<double> shunt = model::ideal_shunt(ideal)) {
            divider.shunt =
                model::add_part(build, {model::single(*shunt), {ideal.number, Arm::shunt}, *shunt});
        }
        build.positions.push_back({{std::move(divider)}, ideal.mute});
    }
    return build;
}

StandardChoice standard_string(const model::IdealDesign& ideal, const ValueSet& series,
                               bool combine, const standard::ChoiceRule& rule) {
    check_mute_last(ideal);
    const model::IdealDesign design = searched_design(ideal);
    Builder singles(design, series, false, rule);
    if (singles.count() < 2) {
        return {singles.build({}, Limits{}), standard::Search::exact};
    }
    // The strings of single values: exactly where the search's work allows, else by the beam.
    ExactStringSearch exact(design, series, rule.window);
    // Its sums are whole hundredths of an ohm, as every series value is.
    const bool within_bound = series.whole_hundredths() && exact.work() <= EXACT_WORK_BOUND;
    const std::optional<double> least_exact =
        within_bound ? exact.least_worst_attenuation() : std::nullopt;
    const standard::Search search = least_exact ? standard::Search::exact
                                    : !series.whole_hundredths()
                                        ? standard::Search::fractional_values
                                    : within_bound ? standard::Search::outside_window
                                                   : standard::Search::beyond_work;
    // A string and its build, as the rule settles on one within a limit.
    struct StringChoice {
        StringPath path;
        model::Build build;
    };
    using SettledString = standard::SettledChoice<StringChoice>;
    const auto single_within = [&](double limit, const StringPath& start) -> SettledString {
        if (least_exact) {
            const ExactString chosen = exact.settled(limit);
            return {{chosen.string, singles.build(chosen.string, chosen.shunts)},
                    chosen.worst_input_ohm};
        }
        const Settled chosen = settled(singles, limit, {start});
        return {{chosen.found.path, singles.build(chosen.found.path, chosen.limits)},
                chosen.limits.input_ohm};
    };
    const Found least = least_exact ? Found{exact.least_string(), {*least_exact, 0.0}}
                                    : searched(singles, Goal::attenuation, NO_LIMIT, {});
    if (!combine) {
        return {single_within(least.worst.attenuation_db + rule.slack_db, least.path).choice.build,
                search};
    }
    // Pairs must earn their place (standard::settle_with_pairs). Single values are pairs'
    // candidates too, but the searches differ: carrying the strings without pairs keeps
    // those with no worse.
    Builder pairs(design, series, true, rule);
    const Found least_paired = searched(pairs, Goal::attenuation, NO_LIMIT, {least.path});
    StringChoice chosen = standard::settle_with_pairs<StringChoice>(
        least.worst.attenuation_db, least_paired.worst.attenuation_db, rule.slack_db, design.source,
        [&](double limit) { return single_within(limit, least.path); },
        [&](double limit, const StringChoice* single) -> SettledString {
            std::vector<StringPath> carried{least_paired.path};
            if (single != nullptr) {
                carried.push_back(single->path);
            }
            const Settled paired = settled(pairs, limit, std::move(carried));
            return {{paired.found.path, pairs.build(paired.found.path, paired.limits)},
                    paired.limits.input_ohm};
        });
    return {std::move(chosen.build), search};
}

}  // namespace attenuator::topology
