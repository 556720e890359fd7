// Where the measured pieces of a stock go and what they really do, channel by channel, as
// the report, CSV (--assignment) and JSON hold it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command_design/design_request.h"
#include "formats/json_writer.h"
#include "formats/table.h"
#include "matching/piece_assignment.h"
#include "report/report_formatter.h"
#include "standard/build_figures.h"
#include "standard/stock.h"
#include "topology/topologies.h"

namespace attenuator::command_design {

struct StockAssignment {
    matching::Assignment assignment;
    matching::MeasuredFigures figures;
    std::vector<double> target_db;           // by position, the ideal loss
    std::optional<model::Role> termination;  // the relay build's, which has no place of its own
    std::vector<std::string> pieces;         // by channel and then position, the CSV's pieces text
    const standard::Stock* stock = nullptr;  // the request's, which outlives it
};

// The pieces of request's stock (which it must have) put to the places of the chosen build
// for request's channels (matching::assign_pieces), and what they do; termination is the role
// of the relay build's termination, if it has one.
StockAssignment assign_stock(const DesignRequest& request, const standard::BuildFigures& chosen,
                             std::optional<model::Role> termination = std::nullopt);

// The report's section, where the assignment places a measured piece (nothing otherwise): a
// table of where each piece goes, place by place and channel by channel, by its label (or its
// line in the stock list) and its reading; a table of what the pieces do at every position
// in every channel and how far apart the channels are; and the worst of both.
void put_assignment_section(TextSink& sink, const StockAssignment& assigned,
                            const standard::BuildFigures& chosen, topology::BuildKind build);

// One row per channel and position: channel, position, attenuation_db (the target),
// attenuation_measured_db, error_measured_db, mismatch_measured_db (the position's largest
// difference between channels; empty for one channel), input_measured_ohm,
// output_measured_ohm, and pieces: every piece the position's signal passes, in the chain's
// order, as role:place=line ("r1:2=14;r2:2=buy"; a pair's two lines joined by "+" in series or
// "|" in parallel; the termination without a place). A mute position has no attenuation
// figures. These names are an interface: later columns only follow them.
// The table refers to the texts of assigned, which must outlive it.
formats::Table assignment_table(const StockAssignment& assigned,
                                const standard::BuildFigures& chosen);

// The same rows for JSON without pieces, each holding at index 2 its parts: one object per
// piece the position's signal passes, with role, place (null for the termination), join
// ("single", "series" or "parallel"), value_ohm (the marking), label (null without one), line
// (in the stock list; null for a piece to buy) and measured_ohm (null unless measured).
// It refers to the stock's labels, which must outlive it.
formats::NestedTable assignment_document(const StockAssignment& assigned,
                                         const standard::BuildFigures& chosen,
                                         topology::BuildKind build);

// With a stock, the summary's mismatch_measured_worst_db (null for one channel) and
// error_measured_worst_db.
void append_assignment_summary(std::vector<formats::Field>& summary,
                               const StockAssignment& assigned, int channels);

}  // namespace attenuator::command_design
