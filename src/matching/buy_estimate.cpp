#include "matching/buy_estimate.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "matching/piece_assignment.h"
#include "standard/bill_of_materials.h"
#include "standard/stock.h"
#include "tolerance/band.h"
#include "tolerance/random.h"

namespace attenuator::matching {
namespace {

// The simulation's streams stand apart from those of the tolerance analysis, which number
// the parts.
constexpr std::uint64_t FIRST_STREAM = std::uint64_t{1} << 32;

// A value of the build and how many pieces of it the channels take: a line of its parts
// list, whose power is not needed here.
using Need = standard::OrderLine;

std::vector<Need> needs_of(const model::Build& build, int channels) {
    return standard::bill_of_materials(build, channels, 1.0);
}

// The draws of one simulated stock, by value: what the channels take, then the spares.
using Draws = std::vector<std::vector<double>>;

Draws draws_of(std::uint64_t seed, int stock, std::span<const Need> needs) {
    tolerance::Xoshiro256StarStar random = tolerance::Xoshiro256StarStar::stream(
        seed, FIRST_STREAM + static_cast<std::uint64_t>(stock));
    Draws draws;
    for (const Need& need : needs) {
        std::vector<double>& of_value = draws.emplace_back();
        for (int i = 0; i < need.quantity + SPARES_MAX; ++i) {
            of_value.push_back(2.0 * tolerance::unit_interval(random.next()) - 1.0);
        }
    }
    return draws;
}

// The stock of those draws at tolerance_pct with spares spare pieces of each value, every
// piece measured.
standard::Stock stock_of(const Draws& draws, std::span<const Need> needs, double tolerance_pct,
                         int spares) {
    standard::Stock stock;
    for (std::size_t v = 0; v < needs.size(); ++v) {
        const double value = needs[v].value;
        for (int i = 0; i < needs[v].quantity + spares; ++i) {
            const double ohms =
                value * (1.0 + tolerance_pct / 100.0 * draws[v][static_cast<std::size_t>(i)]);
            stock.rows.push_back({value, 1, ohms, {}, stock.rows.size() + 1});
        }
    }
    return stock;
}

class Simulation {
  public:
    Simulation(const model::Build& build, std::span<const double> target_db,
               const BuyQuestion& question)
        : build_(build),
          target_db_(target_db),
          question_(question),
          needs_(needs_of(build, question.channels)) {}

    int stocks() const { return question_.effort.stocks; }
    int enough() const { return stocks_enough(stocks()); }

    // Each stock not matched yet, with spares spare pieces of each value, searched and marked
    // in matched where the search matches it, until so many fail that the stocks matched
    // cannot be enough. Returns how many are matched.
    int match_more(int spares, std::vector<bool>& matched) const {
        const SearchLimits limits{question_.effort.search_work, question_.match_db};
        const int failures_allowed = stocks() - enough();
        int failures = 0;
        for (std::size_t k = 0; k < matched.size() && failures <= failures_allowed; ++k) {
            if (matched[k]) {
                continue;
            }
            const standard::Stock stock =
                stock_of(draws_of(question_.seed, static_cast<int>(k), needs_), needs_,
                         question_.tolerance_pct, spares);
            matched[k] =
                within(assign_pieces(build_, target_db_, stock, question_.channels, limits));
            failures += matched[k] ? 0 : 1;
        }
        return static_cast<int>(std::count(matched.begin(), matched.end(), true));
    }

    // The stocks of just the pieces the channels take, at tolerance_pct, that match as they
    // come.
    int matched_as_they_come(double tolerance_pct) const {
        int matched = 0;
        for (int k = 0; k < stocks(); ++k) {
            const standard::Stock stock =
                stock_of(draws_of(question_.seed, k, needs_), needs_, tolerance_pct, 0);
            matched += within(pieces_in_list_order(build_, stock, question_.channels));
        }
        return matched;
    }

  private:
    bool within(const Assignment& assignment) const {
        return measured_figures(build_, target_db_, assignment).mismatch_worst_db <=
               question_.match_db;
    }

    const model::Build& build_;
    std::span<const double> target_db_;
    BuyQuestion question_;
    std::vector<Need> needs_;
};

}  // namespace

BuyEstimate estimate_buy(const model::Build& build, std::span<const double> target_db,
                         const BuyQuestion& question) {
    tolerance::check_tolerance(question.tolerance_pct);
    if (!(question.match_db > 0.0 && question.match_db <= MATCH_DB_MAX)) {
        static_assert(MATCH_DB_MAX == static_cast<int>(MATCH_DB_MAX));
        throw std::invalid_argument("the match must be above 0 and at most " +
                                    std::to_string(static_cast<int>(MATCH_DB_MAX)) + " dB");
    }
    if (question.channels < 2) {
        throw std::invalid_argument("a match takes at least two channels");
    }
    if (question.effort.stocks < 1 || question.effort.search_work < 1) {
        throw std::invalid_argument("the estimate takes a stock and some work");
    }
    const Simulation simulation(build, target_db, question);
    BuyEstimate estimate;
    // One spare more each time: a stock matched with fewer stays matched, its pieces still
    // there, so the count of stocks matched never falls as the spares grow.
    std::vector<bool> matched(static_cast<std::size_t>(simulation.stocks()), false);
    for (int spares = 0; spares <= SPARES_MAX && !estimate.spares; ++spares) {
        const int count = simulation.match_more(spares, matched);
        if (count >= simulation.enough()) {
            estimate.spares = spares;
            estimate.matched = count;
        }
    }
    estimate.matched_as_they_come = simulation.matched_as_they_come(question.tolerance_pct);
    if (estimate.matched_as_they_come >= simulation.enough()) {
        return estimate;
    }
    for (const double pct : SOLD_TOLERANCES_PCT) {
        if (pct >= question.tolerance_pct) {
            continue;
        }
        const int count = simulation.matched_as_they_come(pct);
        if (count >= simulation.enough()) {
            estimate.tighter_pct = pct;
            estimate.tighter_matched = count;
            break;
        }
    }
    return estimate;
}

}  // namespace attenuator::matching
