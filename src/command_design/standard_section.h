// Standard resistor values for a design from the command line: the chosen values, what they
// really do, and the parts to order, as the report, CSV and JSON hold them.
#pragma once

#include <vector>

#include "command_design/design_request.h"
#include "command_design/position_table.h"
#include "formats/json_writer.h"
#include "formats/table.h"
#include "report/report_formatter.h"
#include "standard/bill_of_materials.h"
#include "standard/build_figures.h"
#include "topology/topologies.h"

namespace attenuator::command_design {

// The standard values of request's series and build chosen for the ladder's ideal design.
standard::BuildFigures choose_standard_values(const DesignRequest& request,
                                              const LadderDesign& ladder);

// The report's section: a title naming the series and the build, a table of the chosen
// resistors and their real figures, the worst errors, then the parts list.
void put_standard_section(TextSink& sink, const standard::BuildFigures& figures,
                          topology::BuildKind build, const std::vector<standard::OrderLine>& parts,
                          int channels);

// Appends to the positions' table the columns of the chosen values: r1_chosen_ohm,
// r2_chosen_ohm, d_r1_chosen_ohm, attenuation_real_db, attenuation_error_db, step_real_db,
// step_error_db, input_real_ohm, input_error_pct, output_real_ohm; with pairs also the
// parts of each: r1_first_ohm, r1_second_ohm, r1_joined, the same for r2 and d_r1; then
// out_of_range, the names of the values whose ideal lay outside the series' range.
void append_standard_columns(formats::Table& table, const standard::BuildFigures& figures);

// The parts list as a table of value_ohm and quantity.
formats::Table parts_table(const std::vector<standard::OrderLine>& parts);

// The summary's worst errors: attenuation_error_worst_db, step_error_worst_db (null for a
// single position) and input_error_worst_pct.
void append_standard_summary(std::vector<formats::Field>& summary,
                             const standard::BuildFigures& figures);

}  // namespace attenuator::command_design
