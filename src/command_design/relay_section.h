// The relay build of a design from the command line: its stages, its termination, every
// code with what relays do on the way to it, as the report, CSV and JSON hold them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command_design/assignment_section.h"
#include "command_design/buy_section.h"
#include "command_design/design_request.h"
#include "command_design/parts_list.h"
#include "command_design/position_table.h"
#include "command_design/tolerance_section.h"
#include "formats/json_writer.h"
#include "formats/table.h"
#include "model/build.h"
#include "model/ideal_design.h"
#include "report/report_formatter.h"
#include "standard/build_figures.h"
#include "topology/relay_switching.h"
#include "topology/relay_topology.h"

namespace attenuator::command_design {

struct RelayOutcome {
    int stages = 0;
    // The codes as positions, each with its ideal loss and what the ideal build does (its
    // input and output), then the mute position where there is one.
    model::IdealDesign design;
    model::Build build;               // the ideal values
    std::vector<std::string> relays;  // by code: its relays' pattern (relay_pattern)
    topology::Switching switching;    // between codes, from their ideal losses
    OutputExtremes extremes;          // over the codes 1 ... 2^N - 1
    // With standard values: the chosen build's figures by code (position c + 1 is code c),
    // what its relays do between codes, and the parts to order.
    std::optional<standard::BuildFigures> chosen;
    std::optional<topology::Switching> chosen_switching;
    PartsList parts;
    std::optional<StockAssignment> assignment;  // with a stock: where its pieces go
    int channels = 1;
    // With a tolerance: what it does to each code of the chosen build, or of the ideal one.
    std::optional<ToleranceAnalysis> tolerance;
    std::optional<BuyAnalysis> buy;  // with a match: what to buy of the chosen values
};

// The relay build of request (its build relay, its stages counted), with its standard values
// where request has a series and its tolerance analysis where it has a tolerance.
RelayOutcome compute_relay(const DesignRequest& request);

// The report: the design, the stages, the termination, the codes, the worst switching and
// the wiring of each stage's relay; then the standard values, their stages, termination and
// codes, their worst errors and switching, and the parts list with the relays; then the
// tolerance section.
void put_relay_report(TextSink& sink, const RelayOutcome& relay);

// One row per code: code, relays, attenuation_db, input_ohm, output_ohm,
// transient_any_order_db and dip_safe_order_db (empty for code 0), all of the ideal values
// (a mute position's row has no code, its relays every stage's, no attenuation and no step);
// with standard values then attenuation_real_db, attenuation_error_db, step_real_db,
// step_error_db (empty for code 0), input_real_ohm, input_error_pct and output_real_ohm;
// with a tolerance then the tolerance columns of the other builds; with a mute position the
// column mute, 1 on its row. These names are an interface: later columns only follow them.
formats::Table relay_codes_table(const RelayOutcome& relay);

// The parts to order: the resistors as parts_table writes them with part "resistor", then
// the relays' row (no value, "double-pole relay"), and with a mute position the mute
// relays' ("single-pole relay"); the relays have no positions and no power, and with a stock
// no in_stock and to_buy (a stock holds resistors).
formats::Table relay_parts_table(const RelayOutcome& relay);

// The sections parameters, stages (in chain order from the input), termination_ohm (null
// without one), with standard values termination_chosen_ohm (and with pairs its parts),
// codes, with standard values parts, and summary.
std::vector<formats::NamedSection> relay_document(const DesignRequest& request,
                                                  const RelayOutcome& relay);

}  // namespace attenuator::command_design
