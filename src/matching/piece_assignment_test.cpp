// The assignment of measured pieces: it comes close to the best over every assignment of
// small stocks, matches channels far better than taking the pieces in the list's order, uses
// each piece once with the measured ones first, and its figures are the circuit's.
#include "matching/piece_assignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "chosen_build.h"
#include "nodal_analysis.h"
#include "standard/build_figures.h"
#include "standard/series.h"
#include "test_seed.h"
#include "topology/topologies.h"

namespace attenuator::matching {
namespace {

using testing::Chosen;
using testing::chosen;
using testing::needs;
using topology::BuildKind;

// The seed is fetched once per run and kept, so every test that traces it reports the number its
// own generator started from. The tests add 0, 1 or 2 to it, which gives each a separate stream of
// readings that can still be repeated from the one traced number.
unsigned seed() {
    static const auto chosen = static_cast<unsigned>(
        attenuator::testing::test_seed("matching piece assignment", 20261225));
    return chosen;
}

// A meter's reading of a piece of tolerance pct: uniform in its band, to five figures.
double reading(std::mt19937& rng, double marking, double pct) {
    std::uniform_real_distribution<double> within(-pct / 100.0, pct / 100.0);
    const double ohms = marking * (1.0 + within(rng));
    // The unit is the place value of the fifth significant figure. For 4712.34 ohms the logarithm
    // is about 3.67, its floor 3, and the unit 10^(3 - 4) = 0.1, so the reading becomes 4712.3.
    const double unit = std::pow(10.0, std::floor(std::log10(ohms)) - 4.0);
    return std::round(ohms / unit) * unit;
}

// need + spare measured pieces of every marking, in random order.
standard::Stock measured_stock(std::mt19937& rng, const std::map<double, int>& need, int spare,
                               double pct) {
    standard::Stock stock;
    for (const auto& [marking, count] : need) {
        for (int i = 0; i < count + spare; ++i) {
            // Each row is a single piece with a reading of its own, so a row index names one
            // physical piece.
            stock.rows.push_back({marking, 1, reading(rng, marking, pct), "", 0});
        }
    }
    std::shuffle(stock.rows.begin(), stock.rows.end(), rng);
    for (std::size_t r = 0; r < stock.rows.size(); ++r) {
        stock.rows[r].line = r + 2;
    }
    return stock;
}

// Mismatch first, then the error's magnitude.
std::pair<double, double> worst_of(const MeasuredFigures& figures) {
    // Pairs compare their first members and look at the second only on a tie, so a smaller
    // mismatch wins whatever the error. The error is signed, and without the absolute value a
    // large negative one would count as the best.
    return {figures.mismatch_worst_db, std::abs(figures.error_worst_db)};
}

// The best (mismatch, error) over every way of giving each place a measured piece of its
// marking, no piece twice.
std::pair<double, double> best_by_brute_force(const Chosen& made, const standard::Stock& stock,
                                              int channels) {
    // The search is a depth-first walk over all places, channel by channel. Its cost grows as a
    // factorial: two places that share three pieces of a marking can be filled in 3 * 2 = 6 ways,
    // and the counts of the different markings multiply. Keep the builds and the spares small.
    const std::vector<PieceSlot> slots = piece_slots(made.build);
    Assignment assignment;
    assignment.pieces.assign(static_cast<std::size_t>(channels), std::vector<Piece>(slots.size()));
    std::vector<std::pair<std::size_t, std::size_t>> places;  // channel, slot
    for (std::size_t c = 0; c < assignment.pieces.size(); ++c) {
        for (std::size_t s = 0; s < slots.size(); ++s) {
            places.emplace_back(c, s);
        }
    }
    std::vector<bool> used(stock.rows.size(), false);
    std::pair<double, double> best{INFINITY, INFINITY};
    // The lambda receives itself as an argument because it cannot name itself in its own body. At
    // depth next, the places before next are filled and their rows are marked used.
    const auto visit = [&](const auto& self, std::size_t next) -> void {
        if (next == places.size()) {
            // Figures are taken only when the last place is filled. With too few pieces of some
            // marking this point is never reached and the result stays infinite, so the stock must
            // cover the whole need.
            best =
                std::min(best, worst_of(measured_figures(made.build, made.target_db, assignment)));
            return;
        }
        const auto [c, s] = places[next];
        const double marking = slot_marking(made.build, slots[s]);
        for (std::size_t r = 0; r < stock.rows.size(); ++r) {
            // The comparison is exact, so the stock must carry the very double that the build has
            // as its marking. Rounding either side would leave places without a candidate.
            if (used[r] || stock.rows[r].value_ohm != marking) {
                continue;
            }
            used[r] = true;
            // Every row tried here must have a reading, since it is dereferenced unchecked;
            // measured_stock gives one to each row.
            assignment.pieces[c][s] = {r, *stock.rows[r].measured_ohm, true};
            self(self, next + 1);
            // Only the mark has to be undone. The piece left in the assignment is overwritten by
            // the next candidate before any figures are taken again.
            used[r] = false;
        }
    };
    visit(visit, 0);
    return best;
}

TEST(PieceAssignment, ComesCloseToTheBestOverEveryAssignment) {
    SCOPED_TRACE("seed " + std::to_string(seed()));
    std::mt19937 rng(seed());
    struct Case {
        BuildKind kind;
        double step_db;
        int count;  // positions, or the relay build's stages
        int spare;  // measured pieces of each marking beyond the need
    };
    // Four cases of six rounds make 24 stocks. The counts stay at two or three and the spares at
    // one or none to keep the exhaustive search short.
    const Case cases[] = {
        {BuildKind::ladder, 3.0, 3, 1},
        {BuildKind::ladder, 6.0, 3, 0},
        {BuildKind::string, 3.0, 3, 1},
        {BuildKind::relay, 4.0, 2, 0},
    };
    int optimal = 0;
    int both = 0;
    int tried = 0;
    double worst_ratio = 1.0;
    for (const Case& c : cases) {
        const Chosen made = chosen(c.kind, standard::Series::e12, c.step_db, c.count, false);
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(std::string(topology::build_name(c.kind)) + " round " +
                         std::to_string(round));
            const standard::Stock stock = measured_stock(rng, needs(made.build, 2), c.spare, 1.0);
            const std::pair<double, double> best = best_by_brute_force(made, stock, 2);
            const std::pair<double, double> found = worst_of(measured_figures(
                made.build, made.target_db, assign_pieces(made.build, made.target_db, stock, 2)));
            EXPECT_GE(found, best);  // the brute force is the best there is
            ++tried;
            // The brute force has also visited the assignment found here, so its mismatch cannot
            // be the larger one and this condition means that the two are equal. The count of both
            // asks for the same error as well.
            optimal += found.first <= best.first ? 1 : 0;
            both += found <= best ? 1 : 0;
            worst_ratio = std::max(worst_ratio, found.first / best.first);
            // This bound holds for each stock by itself, while the share of optimal results is
            // judged over all of them at the end.
            EXPECT_LE(found.first, 1.5 * best.first) << "best " << best.first;
        }
    }
    std::printf(
        "the best mismatch found in %d of %d stocks (with the best error too in %d); at "
        "worst %.3g times the best\n",
        optimal, tried, both, worst_ratio);
    // Nine in ten, kept in integers: of 24 stocks at least 22 must reach the best mismatch, as 22
    // * 10 = 220 passes 24 * 9 = 216 and 210 does not.
    EXPECT_GE(optimal * 10, tried * 9);
}

TEST(PieceAssignment, MatchesChannelsFarBetterThanTheListsOrder) {
    SCOPED_TRACE("seed " + std::to_string(seed()));
    std::mt19937 rng(seed() + 1);
    struct Case {
        BuildKind kind;
        int count;
        bool combine;
    };
    const Case cases[] = {
        {BuildKind::ladder, 24, false},
        {BuildKind::ladder, 24, true},
        {BuildKind::string, 24, false},
        {BuildKind::relay, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(topology::build_name(c.kind)) + (c.combine ? " pairs" : ""));
        const Chosen made = chosen(c.kind, standard::Series::e24, 2.0, c.count, c.combine);
        const std::map<double, int> need = needs(made.build, 2);
        // Twice the pieces of each marking the design needs, as a builder buys to match.
        std::map<double, int> bought;
        for (const auto& [marking, count] : need) {
            // The bought counts equal the need for two channels, and the purchase is drawn twice
            // below, which makes the double quantity.
            bought[marking] = count;
        }
        const standard::Stock stock = measured_stock(rng, bought, 0, 1.0);
        // The two halves are shuffled separately and joined, so the first half alone holds exactly
        // the pieces that both channels need. A single draw from doubled counts would not promise
        // that.
        standard::Stock doubled = stock;
        for (const standard::StockRow& row : measured_stock(rng, bought, 0, 1.0).rows) {
            doubled.rows.push_back(row);
        }
        // Both assignments are judged by the same function on the same stock, so the two figures
        // differ only through the choice of pieces.
        const double in_order = measured_figures(made.build, made.target_db,
                                                 pieces_in_list_order(made.build, doubled, 2))
                                    .mismatch_worst_db;
        const double matched =
            measured_figures(made.build, made.target_db,
                             assign_pieces(made.build, made.target_db, doubled, 2))
                .mismatch_worst_db;
        std::printf("%s%s: worst channel mismatch %.4f dB in the list's order, %.4f dB matched\n",
                    std::string(topology::build_name(c.kind)).c_str(), c.combine ? " pairs" : "",
                    in_order, matched);
        // The matched mismatch has to be below a fifth of the other: against 0.1 dB in the list's
        // order, anything from 0.02 dB up fails.
        EXPECT_LT(matched, in_order / 5.0);
    }
}

// Two positions of one channel: 4k7 and 10k at position 2, 1k + 4k7 in series and 10k at 3.
model::Build small_build() {
    model::Build build;
    build.load = 100e3;
    using model::Arm;
    build.parts = {{model::single(4700.0), {2, Arm::series}, 4700.0},
                   {model::single(10e3), {2, Arm::shunt}, 10e3},
                   {model::in_series(1000.0, 4700.0), {3, Arm::series}, 5700.0},
                   {model::single(10e3), {3, Arm::shunt}, 10e3}};
    // The numbers are indices into the parts: the first position has part 0 in series and part 1
    // as its shunt, the second has parts 2 and 3. Part 2 is a pair and takes two pieces, so a
    // channel has five places for its four parts.
    build.positions = {{{{{0}, 1}}, false}, {{{{2}, 3}}, false}};
    return build;
}

// Without a reading, all pieces of the row are alike and count at their marking.
standard::StockRow counted(double value, std::int64_t count, std::size_t line) {
    return {value, count, std::nullopt, "", line};
}

// The count is fixed at 1 because a reading belongs to one piece.
standard::StockRow measured(double value, double ohms, std::size_t line) {
    return {value, 1, ohms, "", line};
}

// Each piece's row, or -1 for a piece to buy, channel after channel in the places' order.
std::vector<int> rows_of(const Assignment& assignment) {
    std::vector<int> rows;
    for (const std::vector<Piece>& channel : assignment.pieces) {
        for (const Piece& piece : channel) {
            rows.push_back(piece.row ? static_cast<int>(*piece.row) : -1);
        }
    }
    return rows;
}

TEST(PieceAssignment, TakesEachPieceOnceTheMeasuredFirst) {
    const model::Build build = small_build();
    // One target for each position of the small build, in the order of its positions.
    const std::vector<double> target_db{3.5, 6.0};
    // The need of two channels: each takes one 1k, two 4k7 and two 10k pieces. The expected takes
    // below stand in the order of these lines.
    const std::vector<standard::OrderLine> lines{
        {1000.0, 2, {}, 0.0}, {4700.0, 4, {}, 0.0}, {10e3, 4, {}, 0.0}};
    using Rows = std::vector<std::pair<std::size_t, std::int64_t>>;
    struct Taken {
        std::int64_t in_stock;
        std::int64_t to_buy;
        std::optional<Rows> rows;  // none where the search chooses
    };
    struct Case {
        const char* what;
        standard::Stock stock;
        // Where each place's piece comes from (places: 4k7, 10k, 1k, 4k7, 10k per channel),
        // where that is settled; and the parts list's lines met from them.
        std::vector<int> rows;
        std::vector<Taken> takes;
    };
    // In the first case the three 4k7 pieces of row 0 go to both 4k7 places of channel 1 and the
    // first of channel 2, and row 2 gives the fourth. The only 10k piece goes to the first 10k
    // place, which leaves three to buy, and both 1k pieces are bought. In the second case both
    // measured 4k7 pieces are used before two counted ones, whereas the 10k places can be filled
    // from measured pieces alone.
    const Case cases[] = {
        {"counted only: the list's order, then pieces to buy",
         {{counted(4700.0, 3, 2), counted(10e3, 1, 3), counted(4700.0, 5, 4)}},
         {0, 1, -1, 0, -1, 0, -1, -1, 2, -1},
         {{0, 2, Rows{}}, {4, 0, Rows{{0, 3}, {2, 1}}}, {1, 3, Rows{{1, 1}}}}},
        {"too few measured: all of them, then the counted in the list's order",
         {{counted(4700.0, 3, 2), measured(4700.0, 4690.0, 3), measured(4700.0, 4712.0, 4),
           counted(10e3, 10, 5), measured(10e3, 10.01e3, 6), measured(10e3, 9.98e3, 7),
           measured(10e3, 10.03e3, 8), measured(10e3, 9.99e3, 9), measured(10e3, 10.2e3, 10),
           measured(1000.0, 1001.0, 11)}},
         {},
         {{1, 1, Rows{{9, 1}}}, {4, 0, Rows{{0, 2}, {1, 1}, {2, 1}}}, {4, 0, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Assignment assignment = assign_pieces(build, target_db, c.stock, 2);
        // An empty list marks a case whose places are not settled in advance. Where they are
        // settled there is nothing to match by, so the assignment must agree with the plain list
        // order place for place.
        if (!c.rows.empty()) {
            EXPECT_EQ(rows_of(assignment), c.rows);
            EXPECT_EQ(rows_of(pieces_in_list_order(build, c.stock, 2)), c.rows);
        }
        const std::vector<standard::StockTake> takes = stock_takes(build, assignment, lines);
        // This must stop the test on a difference, because the loop indexes the expected takes by
        // the same i.
        ASSERT_EQ(takes.size(), c.takes.size());
        for (std::size_t i = 0; i < takes.size(); ++i) {
            SCOPED_TRACE(lines[i].value);
            EXPECT_EQ(takes[i].in_stock, c.takes[i].in_stock);
            EXPECT_EQ(takes[i].to_buy, c.takes[i].to_buy);
            Rows taken;
            std::int64_t from_measured = 0;
            for (const standard::StockPieces& pieces : takes[i].taken) {
                taken.emplace_back(pieces.row, pieces.count);
                // A row may serve several places, but never more of them than it has pieces.
                EXPECT_LE(pieces.count, c.stock.rows[pieces.row].count);
                // Only pieces from rows with a reading are added, so a 10k piece taken from the
                // counted row would leave the sum below 4.
                from_measured += c.stock.rows[pieces.row].measured_ohm ? pieces.count : 0;
            }
            if (c.takes[i].rows) {
                EXPECT_EQ(taken, *c.takes[i].rows);
            } else {
                // Four of the five measured 10k pieces, whichever match best.
                EXPECT_EQ(from_measured, 4);
            }
        }
        // Every piece is of its place's marking, at its measured value where it has one.
        const std::vector<PieceSlot> slots = piece_slots(build);
        for (const std::vector<Piece>& channel : assignment.pieces) {
            for (std::size_t s = 0; s < slots.size(); ++s) {
                const double marking = slot_marking(build, slots[s]);
                if (channel[s].row) {
                    const standard::StockRow& row = c.stock.rows[*channel[s].row];
                    EXPECT_EQ(row.value_ohm, marking);
                    // A counted piece has no reading and is reckoned at its marking, just as a
                    // piece still to be bought is in the other branch.
                    EXPECT_EQ(channel[s].ohms, row.measured_ohm.value_or(marking));
                    EXPECT_EQ(channel[s].measured, row.measured_ohm.has_value());
                } else {
                    EXPECT_EQ(channel[s].ohms, marking);
                }
            }
        }
    }
}

TEST(PieceAssignment, FiguresAreTheCircuitsOfTheMeasuredPieces) {
    SCOPED_TRACE("seed " + std::to_string(seed()));
    std::mt19937 rng(seed() + 2);
    const struct {
        BuildKind kind;
        int count;
    } cases[] = {{BuildKind::ladder, 8}, {BuildKind::string, 8}, {BuildKind::relay, 3}};
    for (const auto& c : cases) {
        for (const int channels : {1, 2, 3}) {
            SCOPED_TRACE(std::string(topology::build_name(c.kind)) + " " +
                         std::to_string(channels) + " channels");
            const Chosen made = chosen(c.kind, standard::Series::e12, 3.0, c.count, true);
            // Two spares of each marking leave a choice to make, and the 5 % band spreads the
            // channels widely enough for wrong figures to show.
            const standard::Stock stock = measured_stock(rng, needs(made.build, channels), 2, 5.0);
            const Assignment assignment =
                assign_pieces(made.build, made.target_db, stock, channels);
            const MeasuredFigures figures =
                measured_figures(made.build, made.target_db, assignment);
            ASSERT_EQ(figures.channels.size(), static_cast<std::size_t>(channels));
            double worst_mismatch = 0.0;
            double worst_error = 0.0;
            for (std::size_t p = 0; p < made.build.positions.size(); ++p) {
                // Starting from the infinities lets the first channel set both ends, so a single
                // channel gives a spread of exactly 0.
                double low = INFINITY;
                double high = -INFINITY;
                for (std::size_t ch = 0; ch < assignment.pieces.size(); ++ch) {
                    // The pieces soldered in place of the marked parts, read by the circuit.
                    model::Build soldered = made.build;
                    // The pieces are consumed in the order of the parts, one for a single resistor
                    // and two for a pair, first before second. A single followed by a pair uses
                    // pieces 0, then 1 and 2. A different order of slots in the assignment would
                    // solder pieces into the wrong places.
                    std::size_t next = 0;
                    for (model::Part& part : soldered.parts) {
                        part.resistor.first = assignment.pieces[ch][next++].ohms;
                        if (part.resistor.join != model::Join::single) {
                            part.resistor.second = assignment.pieces[ch][next++].ohms;
                        }
                    }
                    // The original positions still fit the soldered copy because they hold indices
                    // of parts, which the replacement leaves as they were.
                    const testing::SolvedPosition solved =
                        testing::solve_position(soldered, made.build.positions[p]);
                    const model::Response& response = figures.channels[ch][p];
                    EXPECT_NEAR(response.attenuation_db, solved.attenuation_db, 1e-9);
                    EXPECT_NEAR(response.input, solved.input, solved.input * 1e-12);
                    // The added absolute term keeps the tolerance above zero where the output
                    // resistance itself is 0, as it is behind a plain wire.
                    EXPECT_NEAR(response.output, solved.output, solved.output * 1e-12 + 1e-12);
                    low = std::min(low, solved.attenuation_db);
                    high = std::max(high, solved.attenuation_db);
                    worst_error =
                        std::max(worst_error, std::abs(solved.attenuation_db - made.target_db[p]));
                }
                // The mismatch of a position is the spread over all channels: losses of 20.00,
                // 20.02 and 19.99 dB give 0.03 dB.
                EXPECT_NEAR(figures.mismatch_db[p], high - low, 1e-9);
                worst_mismatch = std::max(worst_mismatch, high - low);
            }
            EXPECT_NEAR(figures.mismatch_worst_db, worst_mismatch, 1e-9);
            // Only magnitudes are compared, because the worst error gathered above has lost its
            // sign.
            EXPECT_NEAR(std::abs(figures.error_worst_db), worst_error, 1e-9);
            if (channels == 1) {
                // One channel has nothing to differ from, so an exact 0 is asked for here and not
                // a small number.
                EXPECT_EQ(figures.mismatch_worst_db, 0.0);
            }
        }
    }
}

}  // namespace
}  // namespace attenuator::matching
