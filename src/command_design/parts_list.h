// The shopping list of a build with standard values: every value as it is ordered, how
// many for all the channels, where each goes in a channel and the most power one of them
// takes, as the report, CSV and JSON hold it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_design/design_request.h"
#include "formats/table.h"
#include "matching/piece_assignment.h"
#include "model/build.h"
#include "report/report_formatter.h"
#include "standard/bill_of_materials.h"
#include "standard/stock.h"
#include "topology/topologies.h"

namespace attenuator::command_design {

struct PartsList {
    std::vector<standard::OrderLine> lines;
    std::vector<std::string> positions;  // by line, its positions_text
    int channels = 1;
    double level_v = DEFAULT_LEVEL_V;
    std::optional<double> tolerance_pct;  // the parts' tolerance, where the design names one
    topology::BuildKind build = topology::BuildKind::ladder;
    std::optional<model::Role> termination;  // the relay build's, which has no place of its own
    // With a stock (--stock): how each line is met from it, by line, and where its pieces are
    // (their labels, or their lines in the stock list, each with its count).
    bool with_stock = false;
    std::vector<standard::StockTake> stock;
    std::vector<std::vector<std::string>> stock_from;
    // With a match (--match): the spare pieces of every value to buy so that, measured,
    // matched channels can be picked from them; none where no count of them is enough.
    bool with_match = false;
    std::optional<std::int64_t> match_spares;
};

// How the parts list and the tables name role in build: its series or shunt resistor, or
// (both names "termination") the relay build's termination.
topology::RoleName role_name(const model::Role& role, topology::BuildKind build,
                             const std::optional<model::Role>& termination);

// Where the builder finds a row's pieces: its label, or "line N" in the stock list.
std::string stock_place(const standard::StockRow& row);

// The pieces of all lines the stock gives, and those still to buy; 0 without a stock.
std::int64_t pieces_in_stock(const PartsList& parts);
std::int64_t pieces_to_buy(const PartsList& parts);

// The pieces of all lines: the quantities for all the channels.
std::int64_t pieces_needed(const PartsList& parts);

// With a match and a count of spares that is enough, the pieces of line (an index into
// lines) to buy, its quantity and the spares, and of all lines; none otherwise.
std::optional<std::int64_t> buy_to_match(const PartsList& parts, std::size_t line);
std::optional<std::int64_t> pieces_to_match(const PartsList& parts);

// The parts list of build (the chosen values) for request's channels, level and tolerance,
// with every line's positions_text; termination is the role of the relay build's
// termination, if it has one. With a stock, assignment (which must then be given) says
// which of its pieces go where.
PartsList make_parts_list(const DesignRequest& request, const model::Build& build,
                          std::optional<model::Role> termination = std::nullopt,
                          const matching::Assignment* assignment = nullptr);

// Where a value goes, for CSV and JSON: its roles by the positions' column names, each
// with its places as ranges, the roles apart by ";": "r1:2-5,7;r2:7", "d_r1:3;r2:1-4",
// "series:1,3;shunt:2;termination".
std::string positions_text(const PartsList& parts, const std::vector<model::Role>& roles);

// The report's list: a heading with the channels and the tolerance; the order code, the
// quantity, the largest power and where each value goes (wrapped onto rows of its own so
// that every line fits 80 columns); the total; and a line on the level the power is at.
void put_parts_list(TextSink& sink, const PartsList& parts);

// With a stock, a blank line and then where the stock's pieces are, value by value: each
// row's label (or its line in the stock list) with the pieces taken from it, wrapped within
// the report's width. Nothing without a stock.
void put_stock_places(TextSink& sink, const PartsList& parts);

// One row per value: value_ohm, quantity, then part (its text) where part_kind is given,
// then positions (positions_text) and power_max_w, with a stock in_stock and to_buy, and with a
// match buy_to_match (the quantity and the spares; empty where no count is enough). The table
// refers to the texts of parts, which must outlive it. These names are an interface: later columns
// only follow them.
formats::Table parts_table(const PartsList& parts,
                           std::optional<std::string_view> part_kind = std::nullopt);

}  // namespace attenuator::command_design
