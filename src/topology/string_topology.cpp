#include "topology/string_topology.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/divider.h"
#include "standard/candidates.h"
#include "standard/selection.h"

namespace attenuator::topology {

namespace {

using model::Arm;
using model::Resistor;
using standard::Series;
using standard::ShuntPick;
using StringPath = std::vector<Resistor>;  // s_2 ... s_N

// The two simple ways to choose the string, from which the search starts.
enum class StringMethod {
    // Each s_n the candidate nearest to the ideal R1(n) - R1(n - 1).
    round_each,
    // Each s_n the candidate nearest to ideal R1(n) minus the sum chosen so far.
    track_sum,
};

// Strings kept at each position by the search.
constexpr std::size_t BEAM_WIDTH = 48;

// Halvings of the limit the search tries, on a log scale since the answer may be anywhere
// from the simple methods' error down to a thousandth of it.
constexpr int LIMIT_HALVINGS = 12;
// Narrower windows tried last, as fractions of a series step: the same worst error with R1
// nearer its ideal keeps the source's load nearer the design.
constexpr double NARROWER_WINDOWS[] = {0.125, 0.25, 0.5};

struct Node {
    double sum = 0.0;  // R1 at this position
    std::uint32_t parent = 0;
    Resistor string_resistor;
};

class Builder {
  public:
    Builder(const model::IdealDesign& design, Series series, bool combine)
        : design_(design),
          series_(series),
          combine_(combine),
          step_(std::pow(10.0, 1.0 / static_cast<double>(standard::base_values(series).size())) -
                1.0) {}

    std::size_t count() const { return design_.positions.size(); }

    // The shunt of position index i >= 1 behind a string summing to r1, and its score.
    ShuntPick pick(std::size_t i, double r1) {
        const double target = design_.positions[i].attenuation_db;
        if (!model::ideal_shunt(design_.positions[i])) {
            return ShuntPick{std::nullopt, standard::score_of(r1, std::nullopt, design_.source,
                                                              design_.load, target)};
        }
        return standard::best_shunt(series_, combine_, r1, design_.source, design_.load, target,
                                    scratch_);
    }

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

    // The largest |attenuation error| over the positions of a whole string.
    double worst_of(const StringPath& path) {
        double worst = 0.0;
        double sum = 0.0;
        for (std::size_t i = 1; i < count(); ++i) {
            sum += path[i - 1].value;
            worst = std::max(worst, std::fabs(pick(i, sum).score.error_db));
        }
        return worst;
    }

    std::optional<StringPath> within(double limit, double window);

    // The build of path, position by position its string resistor and then its shunt.
    model::Build build(const StringPath& path) {
        model::Build build;
        build.load = design_.load;
        build.tapped_chain = true;
        model::Position tap;
        double sum = 0.0;
        for (std::size_t i = 0; i < count(); ++i) {
            const model::IdealPosition& ideal = design_.positions[i];
            std::optional<Resistor> shunt;
            if (i == 0) {
                shunt = standard::first_shunt(ideal, series_, combine_);
            } else {
                tap.series.push_back(model::add_part(
                    build, {path[i - 1], {ideal.number, Arm::series}, ideal_string_resistor(i)}));
                sum += path[i - 1].value;
                shunt = pick(i, sum).r2;
            }
            model::Position position = tap;
            if (shunt) {
                position.shunt = model::add_part(
                    build, {*shunt, {ideal.number, Arm::shunt}, *model::ideal_shunt(ideal)});
            }
            build.positions.push_back(std::move(position));
        }
        return build;
    }

  private:
    double ideal_r1(std::size_t i) const { return design_.positions[i].r1; }
    // The ideal string resistor at position index i >= 1.
    double ideal_string_resistor(std::size_t i) const {
        return design_.positions[i].string_resistor.value_or(0.0);
    }

    // The R1 values at position index i that make a single series shunt next to the ideal
    // one exact: a string reaching one of them leaves that position no error.
    void exact_sums(std::size_t i, double low, double high, std::vector<double>& out) const;

    const model::IdealDesign& design_;
    Series series_;
    bool combine_;
    double step_;  // the series' ratio between neighbours, less 1
    std::vector<Resistor> scratch_;
};

void Builder::exact_sums(std::size_t i, double low, double high, std::vector<double>& out) const {
    out.clear();
    if (!model::ideal_shunt(design_.positions[i])) {
        return;
    }
    const double target = design_.positions[i].attenuation_db;
    const std::span<const double> values = standard::series_values(series_);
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
    for (auto shunt = first; shunt != last; ++shunt) {
        out.push_back(model::exact_series(*shunt, design_.load, target));
    }
}

// A string whose every position stays within limit and whose every R1(n) lies within
// window series steps of the ideal, if the search finds one. Each level keeps at most
// BEAM_WIDTH strings, one per slice of the window.
std::optional<StringPath> Builder::within(double limit, double window) {
    struct Sliced {
        std::int64_t slice;
        double distance;  // from the ideal R1
        std::size_t index;
    };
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
        const double low = ideal * (1.0 - window * step_);
        const double high = ideal * (1.0 + window * step_);
        exact_sums(i, low, high, exact);
        // The values around the ideal string resistor are the same for every kept string.
        around_ideal.clear();
        standard::append_candidates(series_, ideal_string_resistor(i), combine_, around_ideal);

        // From every kept string: the values around the ideal string resistor, around the
        // one that brings the sum back to the ideal, and around those that reach an exact sum.
        grown.clear();
        for (std::size_t p = 0; p < previous.size(); ++p) {
            const double from = previous[p].sum;
            options.assign(around_ideal.begin(), around_ideal.end());
            standard::append_candidates(series_, ideal - from, combine_, options);
            for (double sum : exact) {
                if (sum > from && sum >= low && sum <= high) {
                    standard::append_candidates(series_, sum - from, false, options);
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
        slices.clear();
        for (std::size_t g = 0; g < grown.size(); ++g) {
            const double slice =
                (grown[g].sum - low) / (high - low) * static_cast<double>(BEAM_WIDTH);
            slices.push_back(
                Sliced{static_cast<std::int64_t>(slice), std::fabs(grown[g].sum - ideal), g});
        }
        std::sort(slices.begin(), slices.end(), [](const Sliced& a, const Sliced& b) {
            return a.slice != b.slice ? a.slice < b.slice : a.distance < b.distance;
        });
        std::vector<Node>& level = levels[i];
        std::int64_t filled = -1;
        double tried = -1.0;
        for (const Sliced& entry : slices) {
            const Node& node = grown[entry.index];
            if (entry.slice == filled || node.sum == tried) {
                continue;
            }
            tried = node.sum;
            if (std::fabs(pick(i, node.sum).score.error_db) <= limit) {
                level.push_back(node);
                filled = entry.slice;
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

// The best string found: the carried strings and the simple methods first, then strings
// within ever smaller limits, then the same worst error with R1 nearer its ideal.
StringPath searched(Builder& builder, std::vector<StringPath> carried) {
    carried.push_back(builder.simple(StringMethod::round_each));
    carried.push_back(builder.simple(StringMethod::track_sum));
    StringPath best;
    double best_worst = 0.0;
    for (const StringPath& path : carried) {
        const double worst = builder.worst_of(path);
        if (best.empty() || worst < best_worst) {
            best_worst = worst;
            best = path;
        }
    }
    auto take = [&](const std::optional<StringPath>& found) {
        if (!found) {
            return false;
        }
        const double worst = builder.worst_of(*found);
        if (worst > best_worst) {
            return false;
        }
        best_worst = worst;
        best = *found;
        return true;
    };

    double failed = 0.0;  // a limit no string was found within
    for (int halving = 0; halving < LIMIT_HALVINGS && best_worst > 0.0; ++halving) {
        const double limit = std::sqrt(std::max(failed, best_worst * 1e-4) * best_worst);
        if (!take(builder.within(limit, 1.0))) {
            failed = limit;
        }
    }
    for (double window : NARROWER_WINDOWS) {
        if (take(builder.within(best_worst, window))) {
            break;
        }
    }
    return best;
}

}  // namespace

model::Build ideal_string(const model::IdealDesign& design) {
    if (design.positions.empty() || design.positions.front().r1 != 0.0) {
        throw std::invalid_argument("a string starts with a wire at position 1");
    }
    model::Build build;
    build.load = design.load;
    build.tapped_chain = true;
    for (std::size_t n = 1; n < design.positions.size(); ++n) {
        const model::IdealPosition& ideal = design.positions[n];
        const double resistor = ideal.string_resistor.value_or(0.0);
        if (!(resistor > 0.0 && std::isfinite(resistor))) {
            throw std::invalid_argument("position " + std::to_string(n + 1) +
                                        " has no positive finite string resistor");
        }
        model::add_part(build, {model::single(resistor), {ideal.number, Arm::series}, resistor});
    }
    model::Position tap;
    for (std::size_t n = 0; n < design.positions.size(); ++n) {
        const model::IdealPosition& ideal = design.positions[n];
        if (n > 0) {
            tap.series.push_back(n - 1);
        }
        model::Position position = tap;
        if (ideal.r2) {
            position.shunt = model::add_part(
                build, {model::single(*ideal.r2), {ideal.number, Arm::shunt}, *ideal.r2});
        }
        build.positions.push_back(std::move(position));
    }
    return build;
}

model::Build standard_string(const model::IdealDesign& design, Series series, bool combine) {
    Builder builder(design, series, combine);
    if (builder.count() < 2) {
        return builder.build({});
    }
    std::vector<StringPath> carried;
    if (combine) {
        // Single values are pairs' candidates too, but the searches differ: carrying the
        // best string without pairs keeps the result with pairs no worse.
        Builder without(design, series, false);
        carried.push_back(searched(without, {}));
    }
    return builder.build(searched(builder, carried));
}

}  // namespace attenuator::topology
