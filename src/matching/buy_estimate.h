// How many pieces of each value to buy so that, once measured, channels matched within a
// given difference at every position can be picked from them: simulated stocks of pieces
// drawn within their tolerance, matched as a real stock is (assign_pieces); and, against
// that, parts of a tighter tolerance built as they come, without measuring.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "matching/piece_assignment.h"
#include "model/build.h"

namespace attenuator::matching {

// The simulated stocks each figure is taken over, and the share of them that must match for
// a count to be enough.
inline constexpr int BUY_STOCKS = 200;
inline constexpr int BUY_CONFIDENCE_PERCENT = 95;

// Of stocks simulated stocks, how many must match: BUY_CONFIDENCE_PERCENT of them, rounded up.
constexpr int stocks_enough(int stocks) {
    return (stocks * BUY_CONFIDENCE_PERCENT + 99) / 100;
}
// The most spare pieces of a value the estimate tries: beyond that a tighter tolerance is
// the better buy, and each count tried that is not enough costs searches of their own.
inline constexpr int SPARES_MAX = 8;
static_assert(SPARES_MAX <= MEASURED_SPARES_SEARCHED, "the search looks at every spare");
// The widest difference between channels the estimate takes, in dB.
inline constexpr double MATCH_DB_MAX = 10.0;

// The tolerances resistors are sold in, in percent, the widest first.
inline constexpr double SOLD_TOLERANCES_PCT[] = {20.0, 10.0, 5.0,  2.0,  1.0, 0.5,
                                                 0.25, 0.1,  0.05, 0.02, 0.01};

// How hard the estimate works: the stocks it simulates, and the work each search for an
// assignment may take. The program's are these; a test may ask for less.
struct BuyEffort {
    int stocks = BUY_STOCKS;
    std::uint64_t search_work = SearchLimits{}.work;
};

struct BuyQuestion {
    double tolerance_pct = 1.0;  // of the pieces bought
    double match_db = 0.05;      // the largest difference between channels at any position
    int channels = 2;
    std::uint64_t seed = 1;
    BuyEffort effort;
};

struct BuyEstimate {
    // The spare pieces of each value, beyond what the channels take, that match enough of the
    // stocks (stocks_enough): tried from none upward, one more each time, a stock matched with
    // fewer counted as matched with more (its pieces are still there), the first count that is
    // enough; none where even SPARES_MAX are not.
    std::optional<int> spares;
    int matched = 0;  // the stocks matched with those spares (0 without)
    // The stocks of just what the channels take matched as they come, each place given the
    // next piece of its value.
    int matched_as_they_come = 0;
    // Where those are too few, the widest sold tolerance below the question's at which pieces
    // as they come match enough of the stocks, and how many they match;
    // none where they are enough, or no sold tolerance below the question's is.
    std::optional<double> tighter_pct;
    int tighter_matched = 0;
};

// The estimate for build's channels, whose positions' losses are target_db (a grounded
// position's is not read). Stock k of the simulation draws, value after value in ascending
// order, what the channels take of it and SPARES_MAX more:
// piece i of value v is v·(1 + P/100·(2u − 1)), u the next output of stream 2^32 + k of the
// seed (xoshiro256**, see tolerance/random.h) as unit_interval; a stock with s spares holds
// the first s of the spare pieces, so that more spares only add pieces, and every
// tolerance is tried on the same draws. A stock matches where assign_pieces, within the
// effort's work, places its pieces so that the channels are within match_db (the search
// stops there, which changes nothing of what it finds up to then): so the estimate is that
// of the program's own matching of a real stock, and pessimistic where that finds less than
// the best. A count of spares is judged short as soon as so many stocks fail with it that
// too few can match; the stocks not searched with it are searched with the next. Throws
// std::invalid_argument unless the tolerance is one check_tolerance takes, 0 < match_db <=
// MATCH_DB_MAX, channels >= 2 and the effort has a stock and some work.
BuyEstimate estimate_buy(const model::Build& build, std::span<const double> target_db,
                         const BuyQuestion& question);

}  // namespace attenuator::matching
