// The buy estimate: its figures are those of the program's own matching of the stocks its
// documented draws make, its count of spares the fewest that is enough, and for the simplest
// build they follow the closed forms of the closest pair among uniform draws.
#include "matching/buy_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "chosen_build.h"
#include "standard/stock.h"
#include "test_seed.h"
#include "tolerance/random.h"

namespace attenuator::matching {
namespace {

using topology::BuildKind;

std::uint64_t seed() {
    static const std::uint64_t chosen =
        attenuator::testing::test_seed("matching buy estimate", 20261225);
    return chosen;
}

// The values of build in ascending order, each with the pieces channels take of it.
std::vector<std::pair<double, int>> values_of(const model::Build& build, int channels) {
    const std::map<double, int> need = testing::needs(build, channels);
    return {need.begin(), need.end()};
}

// Stock k of the simulation as the estimate documents it, at pct with spares spares: by
// value, piece i of value v at v·(1 + pct/100·(2u - 1)), u the outputs of stream 2^32 + k
// taken value after value, need + SPARES_MAX of them each.
std::vector<std::vector<double>> simulated_pieces(const model::Build& build, int channels,
                                                  std::uint64_t seed, int k, double pct,
                                                  int spares) {
    tolerance::Xoshiro256StarStar random = tolerance::Xoshiro256StarStar::stream(
        seed, (std::uint64_t{1} << 32) + static_cast<std::uint64_t>(k));
    std::vector<std::vector<double>> pieces;
    for (const auto& [value, need] : values_of(build, channels)) {
        std::vector<double>& of_value = pieces.emplace_back();
        for (int i = 0; i < need + SPARES_MAX; ++i) {
            const double u = tolerance::unit_interval(random.next());
            if (i < need + spares) {
                of_value.push_back(value * (1.0 + pct / 100.0 * (2.0 * u - 1.0)));
            }
        }
    }
    return pieces;
}

standard::Stock stock_of(const model::Build& build, int channels,
                         const std::vector<std::vector<double>>& pieces) {
    standard::Stock stock;
    const auto values = values_of(build, channels);
    for (std::size_t v = 0; v < values.size(); ++v) {
        for (const double ohms : pieces[v]) {
            stock.rows.push_back({values[v].first, 1, ohms, "", stock.rows.size() + 1});
        }
    }
    return stock;
}

// Which of the simulated stocks the program's matching, searched in full within work, puts
// within match_db with spares spares.
std::vector<bool> matched_by_search(const testing::Chosen& made, const BuyQuestion& question,
                                    int spares) {
    std::vector<bool> matched;
    for (int k = 0; k < question.effort.stocks; ++k) {
        const standard::Stock stock =
            stock_of(made.build, question.channels,
                     simulated_pieces(made.build, question.channels, question.seed, k,
                                      question.tolerance_pct, spares));
        const Assignment assignment =
            assign_pieces(made.build, made.target_db, stock, question.channels,
                          SearchLimits{question.effort.search_work, std::nullopt});
        matched.push_back(
            measured_figures(made.build, made.target_db, assignment).mismatch_worst_db <=
            question.match_db);
    }
    return matched;
}

int count_of(const std::vector<bool>& matched) {
    return static_cast<int>(std::count(matched.begin(), matched.end(), true));
}

// The simulated stocks of just the pieces needed at pct that match with each place given the
// next piece of its value, channel after channel.
int matched_as_they_come(const testing::Chosen& made, const BuyQuestion& question, double pct) {
    const std::vector<PieceSlot> slots = piece_slots(made.build);
    const auto values = values_of(made.build, question.channels);
    int matched = 0;
    for (int k = 0; k < question.effort.stocks; ++k) {
        const auto pieces =
            simulated_pieces(made.build, question.channels, question.seed, k, pct, 0);
        std::vector<std::size_t> next(values.size(), 0);
        Assignment assignment;
        assignment.pieces.assign(static_cast<std::size_t>(question.channels),
                                 std::vector<Piece>(slots.size()));
        for (std::vector<Piece>& channel : assignment.pieces) {
            for (std::size_t s = 0; s < slots.size(); ++s) {
                const double value = slot_marking(made.build, slots[s]);
                std::size_t v = 0;
                while (values[v].first != value) {
                    ++v;
                }
                channel[s] = {std::nullopt, pieces[v][next[v]++], true};
            }
        }
        matched += measured_figures(made.build, made.target_db, assignment).mismatch_worst_db <=
                   question.match_db;
    }
    return matched;
}

// Every figure rebuilt from the documented draws with the full search, which does not stop
// where the channels are close enough, and the documented trial of the spares: one more at a
// time, a stock once matched staying matched, the stocks not yet matched searched in order
// until more fail than may. The pieces as they come and the tighter tolerance are the same
// counts.
TEST(BuyEstimate, IsTheProgramsOwnMatchingOfItsDocumentedStocks) {
    struct Case {
        BuildKind kind;
        standard::Series series;
        double step_db;
        int count;
        bool combine;
        int channels;
        double tolerance_pct;
        double match_db;
    };
    const Case cases[] = {
        {BuildKind::ladder, standard::Series::e12, 3.0, 4, false, 2, 1.0, 0.01},
        {BuildKind::ladder, standard::Series::e24, 2.0, 3, true, 2, 1.0, 0.005},
        {BuildKind::string, standard::Series::e12, 3.0, 4, false, 3, 2.0, 0.02},
        {BuildKind::relay, standard::Series::e12, 3.0, 2, false, 2, 1.0, 0.01},
        {BuildKind::ladder, standard::Series::e12, 3.0, 4, false, 2, 0.5, 0.05},
        {BuildKind::ladder, standard::Series::e12, 3.0, 4, false, 2, 0.1, 0.05},
        // No count is enough.
        {BuildKind::ladder, standard::Series::e12, 3.0, 3, false, 2, 5.0, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(topology::topology_of(c.kind).name) + " of " +
                     std::to_string(c.count) + ", " + std::to_string(c.tolerance_pct) +
                     " % within " + std::to_string(c.match_db) + " dB");
        const testing::Chosen made =
            testing::chosen(c.kind, c.series, c.step_db, c.count, c.combine);
        const BuyQuestion question{c.tolerance_pct, c.match_db, c.channels, seed(), {40, 100'000}};
        const BuyEstimate estimate = estimate_buy(made.build, made.target_db, question);
        const int enough = stocks_enough(question.effort.stocks);
        std::vector<bool> matched(static_cast<std::size_t>(question.effort.stocks), false);
        std::optional<int> spares_enough;
        int matched_enough = 0;
        for (int spares = 0; spares <= SPARES_MAX && !spares_enough; ++spares) {
            const std::vector<bool> searched = matched_by_search(made, question, spares);
            int failures = 0;
            for (std::size_t k = 0;
                 k < matched.size() && failures <= question.effort.stocks - enough; ++k) {
                if (!matched[k]) {
                    matched[k] = searched[k];
                    failures += searched[k] ? 0 : 1;
                }
            }
            if (count_of(matched) >= enough) {
                spares_enough = spares;
                matched_enough = count_of(matched);
            }
        }
        EXPECT_EQ(estimate.spares, spares_enough);
        EXPECT_EQ(estimate.matched, matched_enough);
        EXPECT_EQ(estimate.matched_as_they_come,
                  matched_as_they_come(made, question, c.tolerance_pct));
        std::optional<double> tighter;
        int tighter_matched = 0;
        for (const double pct : SOLD_TOLERANCES_PCT) {
            if (estimate.matched_as_they_come >= enough) {
                break;
            }
            const int count = pct < c.tolerance_pct ? matched_as_they_come(made, question, pct) : 0;
            if (count >= enough) {
                tighter = pct;
                tighter_matched = count;
                break;
            }
        }
        EXPECT_EQ(estimate.tighter_pct, tighter);
        EXPECT_EQ(estimate.tighter_matched, tighter_matched);
    }
}

// One resistor per channel in series with a load so large that the loss is its value times a
// constant to a part in 10^5: two pieces match where their draws u (uniform in [0, 1]) lie
// within t, so of n pieces some two match with the chance that the closest pair of n uniform
// points lies within t, 1 - (1 - (n - 1)t)^n; and two pieces as they come, 1 - (1 - t)^2.
TEST(BuyEstimate, FollowsTheClosestPairOfUniformDraws) {
    model::Build build;
    build.load = 10e6;
    build.parts = {{model::single(100.0), {1, model::Arm::series}, 100.0}};
    build.positions = {{{{{0}, std::nullopt}}, false}};
    const std::vector<double> target{model::response(build, build.positions[0]).attenuation_db};
    const double pct = 1.0;
    const double t = 0.05;
    // Two pieces whose draws are t apart differ by t times the band's width, 2·pct/100 of the
    // value: in dB, through the load.
    const double match_db = 20.0 * std::log10(1.0 + 100.0 * pct / 100.0 * 2.0 * t / (10e6 + 100.0));
    const BuyQuestion question{pct, match_db, 2, seed(), {1000, 100'000}};
    const BuyEstimate estimate = estimate_buy(build, target, question);
    const auto chance = [t](int n) { return 1.0 - std::pow(1.0 - (n - 1) * t, n); };
    // Four standard deviations of a count of 1000 with that chance.
    const auto near = [](int count, double p) {
        return std::abs(count - 1000.0 * p) <= 4.0 * std::sqrt(1000.0 * p * (1.0 - p));
    };
    // 7 pieces match with a chance of 0.918, 8 with 0.968: 6 spares.
    ASSERT_LT(chance(7), 0.95);
    ASSERT_GT(chance(8), 0.95);
    ASSERT_TRUE(estimate.spares.has_value());
    EXPECT_EQ(*estimate.spares, 6);
    EXPECT_PRED2(near, estimate.matched, chance(2 + *estimate.spares))
        << "of 1000, against " << 1000.0 * chance(2 + *estimate.spares);
    EXPECT_PRED2(near, estimate.matched_as_they_come, chance(2))
        << "of 1000, against " << 1000.0 * chance(2);
}

TEST(BuyEstimate, RefusesWhatItCannotEstimate) {
    const testing::Chosen made =
        testing::chosen(BuildKind::ladder, standard::Series::e12, 3.0, 3, false);
    const BuyQuestion refused[] = {
        {0.0, 0.05, 2, 1, {}},        {21.0, 0.05, 2, 1, {}},     {1.0, 0.0, 2, 1, {}},
        {1.0, 10.5, 2, 1, {}},        {1.0, NAN, 2, 1, {}},       {1.0, 0.05, 1, 1, {}},
        {1.0, 0.05, 2, 1, {0, 1000}}, {1.0, 0.05, 2, 1, {10, 0}},
    };
    for (const BuyQuestion& question : refused) {
        EXPECT_THROW(estimate_buy(made.build, made.target_db, question), std::invalid_argument);
    }
}

}  // namespace
}  // namespace attenuator::matching
