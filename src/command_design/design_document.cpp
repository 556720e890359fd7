/*
 * Turns a computed outcome into data for the machine-readable formats: a table with one row per
 * position, and named sections that set this table beside the parameters, the parts, the buying,
 * the assignment and the summary. The table begins with the ideal design's seven columns, and
 * helpers then widen the finished rows, so the order of the positions binds every later column.
 * Nothing is computed here; the optional members of the outcome decide which columns, fields and
 * sections appear.
 */
#include "command_design/design_document.h"

#include "command_design/section_values.h"
#include "command_design/standard_section.h"

namespace attenuator::command_design {

formats::Table positions_table(const DesignOutcome& outcome) {
    formats::Table table;
    table.columns = {"position", "attenuation_db", "r1_ohm",    "r2_ohm",
                     "d_r1_ohm", "input_ohm",      "output_ohm"};
    const std::vector<model::IdealPosition>& positions = outcome.ladder.ideal.positions;
    for (const model::IdealPosition& position : positions) {
        // A mute position has no loss, and its R2 is the wire that ties the output to ground.
        table.rows.push_back(
            {std::int64_t{position.number},
             position.mute ? formats::Cell{} : formats::Cell{position.attenuation_db}, position.r1,
             position.mute ? formats::Cell{0.0} : optional_cell(position.r2),
             optional_cell(position.d_r1), position.input, position.output});
    }
    // The rows have to be complete by now, as the helpers only widen them. The order of these
    // calls is the order of the columns, so a new group belongs behind the existing ones.
    if (outcome.chosen) {
        append_standard_columns(table, *outcome.chosen);
    }
    if (outcome.tolerance) {
        append_tolerance_columns(table, *outcome.tolerance);
    }
    append_mute_column(table, positions);
    return table;
}

std::vector<formats::NamedSection> design_document(const DesignRequest& request,
                                                   const DesignOutcome& outcome) {
    // Each section is built on its own and moved in whole, which keeps the variants'
    // construction plain.
    std::vector<formats::Field> parameters = design_parameters(request);
    if (outcome.chosen) {
        parameters.push_back({"series", series_cell(*outcome.chosen)});
    }
    // The build matters to the chosen values and to the tolerance, so a purely ideal design
    // carries no build field.
    if (outcome.chosen || outcome.tolerance) {
        parameters.push_back({"build", topology::build_name(request.build)});
    }
    if (outcome.chosen) {
        append_rule_parameters(parameters, *outcome.chosen, outcome.parts);
    }
    if (outcome.tolerance) {
        append_tolerance_parameters(parameters, *outcome.tolerance);
    }
    if (outcome.buy) {
        append_buy_parameters(parameters, *outcome.buy);
    }

    formats::Section summary;
    const auto& extremes = outcome.ladder.extremes;
    // Without any of the three, summary keeps its default. With standard values or a tolerance but
    // no extremes, the three output fields are still written, without a value, so that their names
    // stay present.
    if (extremes || outcome.chosen || outcome.tolerance) {
        std::vector<formats::Field> fields;
        fields.push_back({"output_max_ohm", optional_cell(extremes, &OutputExtremes::max_ohm)});
        fields.push_back({"output_min_ohm", optional_cell(extremes, &OutputExtremes::min_ohm)});
        fields.push_back({"output_delta_ohm", optional_cell(extremes, &OutputExtremes::delta_ohm)});
        if (outcome.chosen) {
            append_standard_summary(fields, *outcome.chosen);
        }
        if (outcome.tolerance) {
            append_tolerance_summary(fields, *outcome.tolerance);
        }
        // This also runs with a tolerance alone, when outcome.parts is still the
        // default-constructed list.
        append_stock_summary(fields, outcome.parts);
        if (outcome.assignment) {
            append_assignment_summary(fields, *outcome.assignment, request.channels);
        }
        summary = std::move(fields);
    }

    std::vector<formats::NamedSection> document;
    document.push_back({"parameters", std::move(parameters)});
    document.push_back({"positions", positions_table(outcome)});
    if (outcome.chosen) {
        document.push_back({"parts", parts_table(outcome.parts)});
    }
    if (outcome.buy) {
        document.push_back({"buy_estimate", buy_document(*outcome.buy, outcome.parts)});
    }
    if (outcome.assignment) {
        // An assignment is only computed from chosen values, in analysed_outcome, which is why
        // chosen can be dereferenced without a test.
        document.push_back({"assignment", assignment_document(*outcome.assignment, *outcome.chosen,
                                                              request.build)});
    }
    document.push_back({"summary", std::move(summary)});
    return document;
}

}  // namespace attenuator::command_design
