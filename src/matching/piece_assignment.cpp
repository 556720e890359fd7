#include "matching/piece_assignment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "model/resistor.h"
#include "tolerance/random.h"

namespace attenuator::matching {
namespace {

constexpr std::uint64_t SEARCH_SEED = 1;
// A position's figures worked out in one channel, in the search's units of work.
constexpr std::uint64_t RESPONSE_WORK = 16;
// The tries from the best so far.
constexpr int RESTARTS = 1000;

model::Resistor made_of(model::Join join, double first, double second) {
    switch (join) {
        case model::Join::series:
            return model::in_series(first, second);
        case model::Join::parallel:
            return model::in_parallel(first, second);
        case model::Join::single:
            break;
    }
    return model::single(first);
}

// The pieces of one marking that may go to its places, and those places (channel c's slot s
// as c * slots + s): measured pieces first, then the counted pieces and those to buy that
// make up the need.
struct Pool {
    double value = 0.0;
    std::vector<std::size_t> places;
    std::vector<Piece> pieces;
};

// The pieces of one marking in the list's order, each once (the counted rows' alone, or
// the measured ones' too), then pieces to buy.
class RowPieces {
  public:
    RowPieces(const standard::Stock& stock, double value, bool measured_too)
        : stock_(stock), value_(value), measured_too_(measured_too) {}

    double value() const { return value_; }

    Piece next() {
        while (row_ < stock_.rows.size()) {
            const standard::StockRow& row = stock_.rows[row_];
            if (row.value_ohm == value_ && (measured_too_ || !row.measured_ohm) &&
                taken_ < row.count) {
                ++taken_;
                return {row_, row.measured_ohm.value_or(value_), row.measured_ohm.has_value()};
            }
            ++row_;
            taken_ = 0;
        }
        return {std::nullopt, value_, false};
    }

  private:
    const standard::Stock& stock_;
    double value_;
    bool measured_too_;
    std::size_t row_ = 0;
    std::int64_t taken_ = 0;
};

// Each place of every channel, channel after channel, given the next piece of its marking in
// the list's order (RowPieces): every place with measured_too, else only the places that hold
// no measured piece, so that the measured pieces the search placed stay.
void fill_in_order(Assignment& assignment, const model::Build& build,
                   std::span<const PieceSlot> slots, const standard::Stock& stock,
                   bool measured_too) {
    std::vector<RowPieces> sources;
    for (std::vector<Piece>& channel : assignment.pieces) {
        for (std::size_t s = 0; s < slots.size(); ++s) {
            if (!measured_too && channel[s].measured) {
                continue;
            }
            const double value = slot_marking(build, slots[s]);
            auto source = std::find_if(sources.begin(), sources.end(),
                                       [value](const RowPieces& r) { return r.value() == value; });
            if (source == sources.end()) {
                sources.emplace_back(stock, value, measured_too);
                source = sources.end() - 1;
            }
            channel[s] = source->next();
        }
    }
}

std::vector<Pool> make_pools(const model::Build& build, std::span<const PieceSlot> slots,
                             const standard::Stock& stock, int channels) {
    std::vector<Pool> pools;
    for (int c = 0; c < channels; ++c) {
        for (std::size_t s = 0; s < slots.size(); ++s) {
            const double value = slot_marking(build, slots[s]);
            auto pool = std::find_if(pools.begin(), pools.end(),
                                     [value](const Pool& p) { return p.value == value; });
            if (pool == pools.end()) {
                pools.push_back({value, {}, {}});
                pool = pools.end() - 1;
            }
            pool->places.push_back(static_cast<std::size_t>(c) * slots.size() + s);
        }
    }
    for (Pool& pool : pools) {
        std::vector<Piece> measured;
        for (std::size_t r = 0; r < stock.rows.size(); ++r) {
            const standard::StockRow& row = stock.rows[r];
            if (row.value_ohm == pool.value && row.measured_ohm) {
                measured.push_back({r, *row.measured_ohm, true});
            }
        }
        const std::size_t need = pool.places.size();
        if (measured.size() > need) {
            std::stable_sort(
                measured.begin(), measured.end(), [&pool](const Piece& a, const Piece& b) {
                    return std::abs(a.ohms - pool.value) < std::abs(b.ohms - pool.value);
                });
            measured.resize(
                std::min(measured.size(), need + std::max(need, MEASURED_SPARES_SEARCHED)));
        }
        pool.pieces = std::move(measured);
        RowPieces counted(stock, pool.value, false);
        while (pool.pieces.size() < need) {
            pool.pieces.push_back(counted.next());
        }
    }
    return pools;
}

// What the search makes smaller, compared in this order: the worst difference between
// channels, the worst error, then their squares summed over the positions, which lets a
// change that leaves both worst figures as they are still count.
using Score = std::array<double, 4>;

// The assignment under search: which of its pool's pieces each place holds, the channels'
// builds of those pieces and their positions' losses.
class Search {
  public:
    Search(const model::Build& build, std::span<const double> target_db,
           std::span<const PieceSlot> slots, std::vector<Pool> pools, int channels,
           const SearchLimits& limits)
        : build_(build),
          target_db_(target_db),
          slots_(slots),
          pools_(std::move(pools)),
          channels_(static_cast<std::size_t>(channels)),
          builds_(channels_, build),
          loss_(channels_, std::vector<double>(build.positions.size(), 0.0)),
          spread_(build.positions.size(), 0.0),
          error_(build.positions.size(), 0.0),
          users_(build.parts.size()),
          limits_(limits) {
        for (std::size_t p = 0; p < build.positions.size(); ++p) {
            for (const model::Section& section : build.positions[p].sections) {
                for (const std::size_t part : section.series) {
                    users_[part].push_back(p);
                }
                if (section.shunt) {
                    users_[*section.shunt].push_back(p);
                }
            }
        }
        const std::size_t places = channels_ * slots_.size();
        pool_of_.resize(places);
        held_.resize(places);
        for (std::size_t k = 0; k < pools_.size(); ++k) {
            for (const std::size_t place : pools_[k].places) {
                pool_of_[place] = k;
            }
            holder_.emplace_back(pools_[k].pieces.size(), NOBODY);
        }
    }

    // Each marking's pieces sorted by value (the measured ones, where more are at hand than
    // needed, the nearest the marking), neighbours to the channels of one place.
    void start_sorted() {
        for (std::size_t k = 0; k < pools_.size(); ++k) {
            const Pool& pool = pools_[k];
            std::vector<std::size_t> order(pool.pieces.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                order[i] = i;
            }
            order.resize(pool.places.size());
            std::stable_sort(order.begin(), order.end(), [&pool](std::size_t a, std::size_t b) {
                return pool.pieces[a].ohms < pool.pieces[b].ohms;
            });
            // The places channel by channel: place i of a channel is pool.places[c * n + i].
            const std::size_t per_channel = pool.places.size() / channels_;
            std::size_t next = 0;
            for (std::size_t i = 0; i < per_channel; ++i) {
                for (std::size_t c = 0; c < channels_; ++c) {
                    hold(pool.places[c * per_channel + i], order[next++]);
                }
            }
        }
        evaluate_all();
    }

    // From the best held so far: exchanges that make the score smaller, then restarts.
    void run() {
        descend();
        std::vector<std::size_t> best = held_;
        Score best_score = score_;
        tolerance::Xoshiro256StarStar random =
            tolerance::Xoshiro256StarStar::stream(SEARCH_SEED, 0);
        std::vector<std::size_t> movable;
        for (std::size_t k = 0; k < pools_.size(); ++k) {
            if (pools_[k].pieces.size() > 1 && has_measured(pools_[k])) {
                movable.push_back(k);
            }
        }
        for (int round = 0; round < RESTARTS && !done() && !movable.empty(); ++round) {
            // Mostly a few exchanges from the best; now and then many, to leave its valley.
            const int kicks = round % 4 == 3 ? 8 * static_cast<int>(movable.size()) : 2 + round % 3;
            for (int kick = 0; kick < kicks; ++kick) {
                const Pool& pool = pools_[movable[random.next() % movable.size()]];
                const std::size_t place = pool.places[random.next() % pool.places.size()];
                const std::size_t piece = random.next() % pool.pieces.size();
                move(place, piece);
            }
            evaluate_all();
            descend();
            if (score_ < best_score) {
                best = held_;
                best_score = score_;
            } else {
                restore(best);
            }
        }
        restore(best);
    }

    Assignment assignment() const {
        Assignment out;
        out.pieces.assign(channels_, std::vector<Piece>(slots_.size()));
        for (std::size_t place = 0; place < held_.size(); ++place) {
            out.pieces[place / slots_.size()][place % slots_.size()] =
                pools_[pool_of_[place]].pieces[held_[place]];
        }
        return out;
    }

  private:
    static constexpr std::size_t NOBODY = std::numeric_limits<std::size_t>::max();

    bool done() const {
        return work_ >= limits_.work || (limits_.enough_db && score_[0] <= *limits_.enough_db);
    }

    static bool has_measured(const Pool& pool) {
        return std::any_of(pool.pieces.begin(), pool.pieces.end(),
                           [](const Piece& piece) { return piece.measured; });
    }

    double piece_ohms(std::size_t place) const {
        return pools_[pool_of_[place]].pieces[held_[place]].ohms;
    }

    void hold(std::size_t place, std::size_t piece) {
        held_[place] = piece;
        holder_[pool_of_[place]][piece] = place;
    }

    // The value of place's part in its channel's build, from the pieces it holds.
    void rebuild_part(std::size_t place) {
        const std::size_t channel = place / slots_.size();
        const std::size_t part = slots_[place % slots_.size()].part;
        const std::size_t first = place - slots_[place % slots_.size()].slot;
        const model::Resistor& marked = build_.parts[part].resistor;
        builds_[channel].parts[part].resistor = made_of(
            marked.join, piece_ohms(first), marked.part_count() > 1 ? piece_ohms(first + 1) : 0.0);
    }

    void evaluate_positions(std::size_t place) {
        const std::size_t channel = place / slots_.size();
        for (const std::size_t p : users_[slots_[place % slots_.size()].part]) {
            loss_[channel][p] =
                model::response(builds_[channel], build_.positions[p]).attenuation_db;
            work_ += RESPONSE_WORK;
            refresh(p);
        }
    }

    void evaluate_all() {
        for (std::size_t place = 0; place < held_.size(); ++place) {
            rebuild_part(place);
        }
        for (std::size_t p = 0; p < build_.positions.size(); ++p) {
            for (std::size_t c = 0; c < channels_; ++c) {
                loss_[c][p] = model::response(builds_[c], build_.positions[p]).attenuation_db;
            }
            work_ += RESPONSE_WORK * channels_;
            refresh(p);
        }
        score_ = score();
    }

    // Position p's spread between channels and worst error, from the channels' losses.
    void refresh(std::size_t p) {
        work_ += channels_;
        if (build_.positions[p].grounded) {
            return;
        }
        double low = loss_[0][p];
        double high = low;
        double error = 0.0;
        for (std::size_t c = 0; c < channels_; ++c) {
            low = std::min(low, loss_[c][p]);
            high = std::max(high, loss_[c][p]);
            error = std::max(error, std::abs(loss_[c][p] - target_db_[p]));
        }
        spread_[p] = high - low;
        error_[p] = error;
    }

    Score score() {
        work_ += build_.positions.size();
        Score s{0.0, 0.0, 0.0, 0.0};
        for (std::size_t p = 0; p < build_.positions.size(); ++p) {
            s[0] = std::max(s[0], spread_[p]);
            s[1] = std::max(s[1], error_[p]);
            s[2] += spread_[p] * spread_[p];
            s[3] += error_[p] * error_[p];
        }
        return s;
    }

    // Place takes piece of its pool; the place that held it (if any) takes place's piece.
    void move(std::size_t place, std::size_t piece) {
        const std::size_t pool = pool_of_[place];
        const std::size_t mine = held_[place];
        const std::size_t other = holder_[pool][piece];
        holder_[pool][mine] = NOBODY;
        hold(place, piece);
        if (other != NOBODY && other != place) {
            hold(other, mine);
        }
        rebuild_part(place);
        evaluate_positions(place);
        if (other != NOBODY && other != place) {
            rebuild_part(other);
            evaluate_positions(other);
        }
    }

    // Every exchange of a place's piece, place after place, kept where it lowers the score,
    // until none does or the work is done.
    void descend() {
        bool better = true;
        while (better && !done()) {
            better = descend_places();
            for (const Pool& pool : pools_) {
                if (!has_measured(pool)) {
                    continue;
                }
                for (const std::size_t place : pool.places) {
                    for (std::size_t piece = 0; piece < pool.pieces.size(); ++piece) {
                        if (done()) {
                            return;
                        }
                        const std::size_t mine = held_[place];
                        if (piece == mine || pool.pieces[piece].ohms == pool.pieces[mine].ohms) {
                            continue;
                        }
                        move(place, piece);
                        const Score tried = score();
                        if (tried < score_) {
                            score_ = tried;
                            better = true;
                        } else {
                            move(place, mine);
                        }
                    }
                }
            }
        }
    }

    // The pieces of two places of one marking exchanged in every channel at once: a change
    // that keeps each place's channels as well matched as they were.
    void exchange_places(const Pool& pool, std::size_t a, std::size_t b) {
        const std::size_t per_channel = pool.places.size() / channels_;
        for (std::size_t c = 0; c < channels_; ++c) {
            const std::size_t other = pool.places[c * per_channel + b];
            move(pool.places[c * per_channel + a], held_[other]);
        }
    }

    bool descend_places() {
        bool better = false;
        for (const Pool& pool : pools_) {
            const std::size_t per_channel = pool.places.size() / channels_;
            if (per_channel < 2 || !has_measured(pool)) {
                continue;
            }
            for (std::size_t a = 0; a < per_channel; ++a) {
                for (std::size_t b = a + 1; b < per_channel && !done(); ++b) {
                    exchange_places(pool, a, b);
                    const Score tried = score();
                    if (tried < score_) {
                        score_ = tried;
                        better = true;
                    } else {
                        exchange_places(pool, a, b);
                    }
                }
            }
        }
        return better;
    }

    void restore(const std::vector<std::size_t>& held) {
        for (std::vector<std::size_t>& holders : holder_) {
            std::fill(holders.begin(), holders.end(), NOBODY);
        }
        for (std::size_t place = 0; place < held.size(); ++place) {
            hold(place, held[place]);
        }
        evaluate_all();
    }

    const model::Build& build_;
    std::span<const double> target_db_;
    std::span<const PieceSlot> slots_;
    std::vector<Pool> pools_;
    std::size_t channels_;
    std::vector<model::Build> builds_;
    std::vector<std::vector<double>> loss_;         // by channel, then position
    std::vector<double> spread_;                    // by position: largest less smallest loss
    std::vector<double> error_;                     // by position: the largest error
    std::vector<std::vector<std::size_t>> users_;   // by part: the positions it is in
    std::vector<std::size_t> pool_of_;              // by place
    std::vector<std::size_t> held_;                 // by place: the piece of its pool
    std::vector<std::vector<std::size_t>> holder_;  // by pool, then piece: its place
    SearchLimits limits_;
    Score score_{};
    std::uint64_t work_ = 0;
};

}  // namespace

std::vector<PieceSlot> piece_slots(const model::Build& build) {
    std::vector<PieceSlot> slots;
    for (std::size_t part = 0; part < build.parts.size(); ++part) {
        for (std::size_t slot = 0; slot < build.parts[part].resistor.part_count(); ++slot) {
            slots.push_back({part, slot});
        }
    }
    return slots;
}

std::vector<std::size_t> first_slots(const model::Build& build) {
    std::vector<std::size_t> first;
    std::size_t next = 0;
    for (const model::Part& part : build.parts) {
        first.push_back(next);
        next += part.resistor.part_count();
    }
    return first;
}

model::Build measured_build(const model::Build& build, std::span<const Piece> pieces) {
    model::Build measured = build;
    const std::vector<std::size_t> first = first_slots(build);
    for (std::size_t index = 0; index < measured.parts.size(); ++index) {
        model::Resistor& resistor = measured.parts[index].resistor;
        resistor = made_of(resistor.join, pieces[first[index]].ohms,
                           resistor.part_count() > 1 ? pieces[first[index] + 1].ohms : 0.0);
    }
    return measured;
}

MeasuredFigures measured_figures(const model::Build& build, std::span<const double> target_db,
                                 const Assignment& assignment) {
    MeasuredFigures figures;
    for (const std::vector<Piece>& pieces : assignment.pieces) {
        const model::Build measured = measured_build(build, pieces);
        std::vector<model::Response> responses;
        for (const model::Position& position : build.positions) {
            responses.push_back(model::response(measured, position));
        }
        figures.channels.push_back(std::move(responses));
    }
    figures.mismatch_db.assign(build.positions.size(), 0.0);
    for (std::size_t p = 0; p < build.positions.size(); ++p) {
        if (build.positions[p].grounded || figures.channels.empty()) {
            continue;
        }
        double low = figures.channels[0][p].attenuation_db;
        double high = low;
        for (std::size_t c = 0; c < figures.channels.size(); ++c) {
            const double loss = figures.channels[c][p].attenuation_db;
            low = std::min(low, loss);
            high = std::max(high, loss);
            const double error = loss - target_db[p];
            if (std::abs(error) > std::abs(figures.error_worst_db)) {
                figures.error_worst_db = error;
                figures.error_worst_position = p;
                figures.error_worst_channel = c;
            }
        }
        figures.mismatch_db[p] = high - low;
        if (high - low > figures.mismatch_worst_db) {
            figures.mismatch_worst_db = high - low;
            figures.mismatch_worst_position = p;
        }
    }
    return figures;
}

Assignment pieces_in_list_order(const model::Build& build, const standard::Stock& stock,
                                int channels) {
    const std::vector<PieceSlot> slots = piece_slots(build);
    Assignment assignment;
    assignment.pieces.assign(static_cast<std::size_t>(channels), std::vector<Piece>(slots.size()));
    fill_in_order(assignment, build, slots, stock, true);
    return assignment;
}

Assignment assign_pieces(const model::Build& build, std::span<const double> target_db,
                         const standard::Stock& stock, int channels, const SearchLimits& limits) {
    const std::vector<PieceSlot> slots = piece_slots(build);
    std::vector<Pool> pools = make_pools(build, slots, stock, channels);
    const bool any_measured = std::any_of(pools.begin(), pools.end(), [](const Pool& pool) {
        return std::any_of(pool.pieces.begin(), pool.pieces.end(),
                           [](const Piece& piece) { return piece.measured; });
    });
    if (!any_measured) {
        return pieces_in_list_order(build, stock, channels);
    }
    Search search(build, target_db, slots, std::move(pools), channels, limits);
    search.start_sorted();
    search.run();
    // Pieces that are not measured are alike but for where they come from: they go to their
    // places in the places' order, counted rows in the list's order before pieces to buy.
    Assignment assignment = search.assignment();
    fill_in_order(assignment, build, slots, stock, false);
    return assignment;
}

std::vector<standard::StockTake> stock_takes(const model::Build& build,
                                             const Assignment& assignment,
                                             std::span<const standard::OrderLine> lines) {
    const std::vector<PieceSlot> slots = piece_slots(build);
    std::vector<standard::StockTake> takes;
    for (const standard::OrderLine& line : lines) {
        standard::StockTake take;
        std::vector<std::size_t> rows;
        for (const std::vector<Piece>& channel : assignment.pieces) {
            for (std::size_t s = 0; s < slots.size(); ++s) {
                if (slot_marking(build, slots[s]) != line.value) {
                    continue;
                }
                if (channel[s].row) {
                    rows.push_back(*channel[s].row);
                    ++take.in_stock;
                } else {
                    ++take.to_buy;
                }
            }
        }
        std::sort(rows.begin(), rows.end());
        for (const std::size_t row : rows) {
            if (take.taken.empty() || take.taken.back().row != row) {
                take.taken.push_back({row, 0});
            }
            ++take.taken.back().count;
        }
        takes.push_back(std::move(take));
    }
    return takes;
}

bool places_measured(const Assignment& assignment) {
    return std::any_of(assignment.pieces.begin(), assignment.pieces.end(),
                       [](const std::vector<Piece>& channel) {
                           return std::any_of(channel.begin(), channel.end(),
                                              [](const Piece& piece) { return piece.measured; });
                       });
}

}  // namespace attenuator::matching
