// The pieces of a stock put where they serve a build best: every place of every channel
// given one piece of its marked value, so that, from the measured values, the channels
// match at every position and each position comes close to its loss.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/build.h"
#include "standard/bill_of_materials.h"
#include "standard/stock.h"

namespace attenuator::matching {

// One piece in a place: a measured piece, one of a row's counted pieces, or one still to
// buy. A piece that is not measured counts at its marking.
struct Piece {
    std::optional<std::size_t> row;  // into Stock::rows; none for a piece to buy
    double ohms = 0.0;               // the measured value, or the marking
    bool measured = false;
};

// A place of one channel that takes a piece: a part of the build, and for two values joined
// which of the two.
struct PieceSlot {
    std::size_t part = 0;
    std::size_t slot = 0;
};

// The places of one channel of build, by part and then by slot.
std::vector<PieceSlot> piece_slots(const model::Build& build);

// The value marked on the piece that goes to slot.
inline double slot_marking(const model::Build& build, const PieceSlot& slot) {
    return build.parts[slot.part].resistor.part(slot.slot);
}

// For each part of build, the index among piece_slots of its first piece (a pair's second
// follows it).
std::vector<std::size_t> first_slots(const model::Build& build);

struct Assignment {
    // By channel, then by piece_slots' index.
    std::vector<std::vector<Piece>> pieces;
};

// What the pieces do, channel by channel, the wiper load attached: each position's figures
// (model::response of the build with its parts of the pieces' values), and over the
// positions that are not grounded the largest difference between channels in dB (0 for one
// channel) and the error from the position's target loss.
struct MeasuredFigures {
    std::vector<std::vector<model::Response>> channels;  // by channel, then position
    std::vector<double> mismatch_db;                     // by position; 0 where grounded
    double mismatch_worst_db = 0.0;
    std::size_t mismatch_worst_position = 0;  // its index, the first of equals
    // The error of largest magnitude with its sign, and where it is (the first of equals).
    double error_worst_db = 0.0;
    std::size_t error_worst_position = 0;
    std::size_t error_worst_channel = 0;
};

// The build of one channel with every part's value made of its pieces (a joined pair as
// model::in_series or model::in_parallel of them).
model::Build measured_build(const model::Build& build, std::span<const Piece> pieces);

// The figures of assignment; target_db holds every position's target loss (a grounded
// position's is not read).
MeasuredFigures measured_figures(const model::Build& build, std::span<const double> target_db,
                                 const Assignment& assignment);

// The pieces of stock for channels channels of build, taken as a builder takes them without
// measuring: for each place, channel after channel, the first piece of its marking the
// list still has, rows in the list's order, then pieces to buy.
Assignment pieces_in_list_order(const model::Build& build, const standard::Stock& stock,
                                int channels);

// Of a marking's measured pieces beyond those needed, the most the search looks at (the
// nearest the marking), where it needs fewer than this.
inline constexpr std::size_t MEASURED_SPARES_SEARCHED = 16;

// How long the search for an assignment goes on: at most work units of work (a position's
// figures worked out in one channel counting 16, a channel's loss looked at 1), which bounds
// its time whatever the stock and the channels, a few tenths of a second at the default; and
// where enough_db is given, only until the worst difference between channels is at most that.
struct SearchLimits {
    std::uint64_t work = 10'000'000;
    std::optional<double> enough_db;
};

// The pieces of stock for channels channels of build, chosen to make, from the measured
// values, first the worst difference between channels over the positions and then the worst
// error from target_db as small as the search finds. A marking's measured pieces are taken
// before its counted ones: all of them where the design needs that many, otherwise the
// search picks among them (the nearest their marking first, at most the need and the larger
// of the need and MEASURED_SPARES_SEARCHED more). Then come the counted pieces, rows in the list's
// order, then pieces to buy. Without a measured piece this is pieces_in_list_order. The search
// starts from the pieces of each marking sorted by value, neighbours going to the channels of one
// place; it then exchanges pieces between places (or with a piece left over) while that makes the
// build better, and from the best so far tries again after a few seeded random exchanges
// (xoshiro256**, stream 0 of seed 1), within limits, so the same stock always gives the same
// assignment.
Assignment assign_pieces(const model::Build& build, std::span<const double> target_db,
                         const standard::Stock& stock, int channels,
                         const SearchLimits& limits = {});

// How the lines of a parts list of build are met by assignment: for each line, the pieces
// of its value that come from each row (in the list's order) and those to buy.
std::vector<standard::StockTake> stock_takes(const model::Build& build,
                                             const Assignment& assignment,
                                             std::span<const standard::OrderLine> lines);

// Whether assignment places a measured piece.
bool places_measured(const Assignment& assignment);

}  // namespace attenuator::matching
