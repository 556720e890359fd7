// How many pieces of each value to buy so that, once measured, matched channels can be
// picked from them (--match), as the report, CSV and JSON hold it.
#pragma once

#include <cstdint>
#include <vector>

#include "command_design/design_request.h"
#include "command_design/parts_list.h"
#include "formats/table.h"
#include "matching/buy_estimate.h"
#include "model/build.h"
#include "report/report_formatter.h"
#include "standard/build_figures.h"
#include "topology/topologies.h"

namespace attenuator::command_design {

struct BuyAnalysis {
    matching::BuyQuestion question;
    matching::BuyEstimate estimate;
};

// The estimate for the chosen build with request's match, tolerance, channels and seed
// (which request must have: a match, and a tolerance).
BuyAnalysis estimate_buying(const DesignRequest& request, const standard::BuildFigures& chosen);

// The estimate's spares into parts (which then lists what to buy to match).
void note_spares(PartsList& parts, const BuyAnalysis& analysis);

// The report's section, on parts with the estimate's spares (note_spares): the question, the
// simulation, then the pieces to buy to measure and match, just the pieces needed as they
// come without measuring, and where those are too few the widest tighter tolerance whose
// pieces match as they come.
void put_buy_section(TextSink& sink, const BuyAnalysis& analysis, const PartsList& parts,
                     topology::BuildKind build);

// The JSON section buy_estimate, on parts with the estimate's spares (note_spares): stocks
// (simulated) and stocks_matched_least (of them, what is enough); spares_per_value, pieces and
// stocks_matched, null where no count of spares is enough; pieces_as_they_come (the parts list's
// quantity) and stocks_matched_as_they_come; tighter_tolerance_pct and stocks_matched_tighter, null
// where no sold tolerance below the question's is enough.
std::vector<formats::Field> buy_document(const BuyAnalysis& analysis, const PartsList& parts);

// The parameters' match_db.
void append_buy_parameters(std::vector<formats::Field>& parameters, const BuyAnalysis& analysis);

}  // namespace attenuator::command_design
