// The design as the machine-readable formats hold it: the positions' table with its
// documented column names, and the JSON document's sections.
#pragma once

#include <optional>
#include <vector>

#include "command_design/assignment_section.h"
#include "command_design/buy_section.h"
#include "command_design/design_request.h"
#include "command_design/parts_list.h"
#include "command_design/position_table.h"
#include "command_design/relay_section.h"
#include "command_design/tolerance_section.h"
#include "formats/json_writer.h"
#include "formats/table.h"
#include "standard/build_figures.h"

namespace attenuator::command_design {

// Everything a design from the command line computes: the ideal design, and where asked
// for, the chosen standard values with their parts list and the tolerance analysis; or the
// relay build, which designs on its own.
struct DesignOutcome {
    LadderDesign ladder;
    std::optional<RelayOutcome> relay;
    std::optional<standard::BuildFigures> chosen;
    PartsList parts;
    std::optional<StockAssignment> assignment;  // with a stock: where its pieces go
    std::optional<ToleranceAnalysis> tolerance;
    std::optional<BuyAnalysis> buy;  // with a match: what to buy of the chosen values
};

// One row per position, columns position, attenuation_db, r1_ohm, r2_ohm, d_r1_ohm,
// input_ohm, output_ohm, then the standard values' columns and the tolerance columns where
// there are any, and with a mute position the column mute, 1 on its row and 0 on the others.
// These names are an interface: later columns only follow them.
formats::Table positions_table(const DesignOutcome& outcome);

// The sections parameters, positions, parts (with standard values), buy_estimate (with a
// match), assignment (with a stock) and summary (null for a single position of the ideal design
// alone).
std::vector<formats::NamedSection> design_document(const DesignRequest& request,
                                                   const DesignOutcome& outcome);

}  // namespace attenuator::command_design
