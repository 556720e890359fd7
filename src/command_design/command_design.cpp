#include "command_design/command_design.h"

#include "command_design/design_document.h"
#include "command_design/standard_section.h"
#include "command_design/tolerance_section.h"
#include "formats/csv_writer.h"
#include "formats/json_writer.h"
#include "platform/console.h"
#include "report/report_lines.h"

namespace attenuator::command_design {
namespace {

DesignOutcome compute_outcome(const cli::DesignRequest& request) {
    DesignOutcome outcome;
    outcome.ideal = compute_ideal_design(
        {request.source_ohm, request.load_ohm, request.db_per_step, request.steps});
    if (request.series) {
        outcome.chosen = choose_standard_values(request, outcome.ideal);
        outcome.parts = standard::bill_of_materials(*outcome.chosen, request.channels);
    }
    if (request.tolerance_pct) {
        outcome.tolerance = analyse_tolerance(request, outcome.ideal, outcome.chosen);
    }
    return outcome;
}

}  // namespace

void write_command_design(const cli::DesignRequest& request) {
    const DesignOutcome outcome = compute_outcome(request);
    switch (request.format) {
        case cli::OutputFormat::report: {
            platform::StandardOutputSink screen;
            put_printed_report(screen, outcome.ideal.record);
            if (outcome.chosen) {
                put_standard_section(screen, *outcome.chosen, outcome.parts, request.channels);
            }
            if (outcome.tolerance) {
                if (outcome.chosen) {
                    screen.put("\n");
                }
                put_tolerance_section(screen, *outcome.tolerance, request.build,
                                      outcome.chosen.has_value());
            }
            break;
        }
        case cli::OutputFormat::csv:
            platform::write_output(formats::csv_text(request.parts ? parts_table(outcome.parts)
                                                                   : positions_table(outcome)));
            break;
        case cli::OutputFormat::json:
            platform::write_output(formats::json_text(design_document(request, outcome)));
            break;
    }
}

}  // namespace attenuator::command_design
