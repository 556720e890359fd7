// Standard resistor values for a design from the command line: the chosen values, what they
// really do, and the parts to order, as the report, CSV and JSON hold them.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "command_design/design_request.h"
#include "command_design/parts_list.h"
#include "command_design/position_table.h"
#include "command_design/section_values.h"
#include "formats/json_writer.h"
#include "formats/table.h"
#include "report/report_formatter.h"
#include "standard/build_figures.h"
#include "topology/topologies.h"

namespace attenuator::command_design {

// The standard values of request's series and build chosen for its ideal design (the
// ladder's, or the relay build's codes).
standard::BuildFigures choose_standard_values(const DesignRequest& request,
                                              const model::IdealDesign& design);

// What the chosen values are, as the report names them: "standard" (a series'), "stock" (the
// stock's), or for no choice (null) "ideal".
std::string_view values_kind(const standard::BuildFigures* chosen);

// The decimals of the input error in the tables.
inline constexpr int PERCENT_DECIMALS = 2;

// Whether there is a part and its ideal lay outside the series' range.
bool flagged(const model::Part* part);

// A chosen part as it is marked, with the out-of-range mark where its ideal lay outside the
// series' range; "none" for no part.
std::string marking(const model::Part* part);

// The line that says how a rotary build's mute position (its number) is wired.
void put_mute_note(TextSink& sink, topology::BuildKind build, int position);

// Where any position is unbuildable, the line that explains its row's mark.
void put_unbuildable_note(TextSink& sink, bool any);

// An error with its sign at decimals; one that rounds to nothing shows as +0.
std::string error_text(double error, int decimals);

// What the chosen values really do at one position (or code), for the tables: the headings
// of the report and its texts, the names of the columns and their cells, in this order.
inline constexpr std::array<std::string_view, 7> FIGURE_HEADINGS = {
    "Att.(dB)", "Error(dB)", "Step(dB)", "Error(dB)", "Input", "Error(%)", "Output"};
inline constexpr std::array<std::string_view, 7> FIGURE_COLUMNS = {
    "attenuation_real_db", "attenuation_error_db", "step_real_db",   "step_error_db",
    "input_real_ohm",      "input_error_pct",      "output_real_ohm"};
void append_figure_texts(std::vector<std::string>& row, const standard::PositionFigures& position);
void append_figure_cells(std::vector<formats::Cell>& row,
                         const standard::PositionFigures& position);

// The value of a part, or an empty cell for no part.
formats::Cell value_cell(const model::Part* part);

// How two values are joined, as the tables name it: "single", "series" or "parallel".
std::string_view join_name(model::Join join);

// The parts of a resistor for the combine columns: first, second and joined (series or
// parallel); the value alone for a single part, three empty cells for no part.
void append_parts(std::vector<formats::Cell>& row, const model::Part* part);

// The heading of the standard values: the series and the build, the rule and its window,
// whether the search was bounded, and how many parts are pairs.
void put_standard_heading(TextSink& sink, const standard::BuildFigures& figures,
                          topology::BuildKind build);

// Below the table of the chosen values: the footnote for the out-of-range mark where some
// part of build carries it.
void put_out_of_range_note(TextSink& sink, const model::Build& build);

// What the chosen values really do, one row per position or code; the string build's has
// first its R1, the string from the input to each contact, with a note that says so.
void put_figure_table(TextSink& sink, const standard::BuildFigures& figures,
                      const Numbering& numbering);

// Below the table of what the values do: the worst attenuation, step and input errors, each
// at the position or code where it is.
void put_worst_errors(TextSink& sink, const standard::BuildFigures& figures,
                      const Numbering& numbering);

// The report's section: a title naming the series and the build, a table of the chosen
// resistors, one of their real figures, the worst errors, then the parts list.
void put_standard_section(TextSink& sink, const standard::BuildFigures& figures,
                          topology::BuildKind build, const PartsList& parts);

// Appends to the positions' table the columns of the chosen values: r1_chosen_ohm,
// r2_chosen_ohm, d_r1_chosen_ohm, attenuation_real_db, attenuation_error_db, step_real_db,
// step_error_db, input_real_ohm, input_error_pct, output_real_ohm; with pairs also the
// parts of each: r1_first_ohm, r1_second_ohm, r1_joined, the same for r2 and d_r1; then
// out_of_range, the names of the values whose ideal lay outside the series' range.
void append_standard_columns(formats::Table& table, const standard::BuildFigures& figures);

// The series the values were chosen from, null for the stock's values.
formats::Cell series_cell(const standard::BuildFigures& figures);

// The parameters of the rule the values were chosen by, and of the parts list: slack_db,
// window, channels, level_v, and with a stock stock_only.
void append_rule_parameters(std::vector<formats::Field>& parameters,
                            const standard::BuildFigures& figures, const PartsList& parts);

// The summary's worst errors: attenuation_error_worst_db, step_error_worst_db (null for a
// single position) and input_error_worst_pct.
void append_standard_summary(std::vector<formats::Field>& summary,
                             const standard::BuildFigures& figures);

// With a stock, the pieces of the parts list it has and those still to buy: pieces_in_stock,
// pieces_to_buy.
void append_stock_summary(std::vector<formats::Field>& summary, const PartsList& parts);

}  // namespace attenuator::command_design
