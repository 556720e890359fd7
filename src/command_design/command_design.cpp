#include "command_design/command_design.h"

#include <exception>
#include <new>
#include <string>

#include "command_design/design_document.h"
#include "command_design/standard_section.h"
#include "command_design/tolerance_section.h"
#include "exit_status.h"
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

// The one line that says what ran out of memory: with a tolerance analysis its samples,
// which grow with the trials.
std::string out_of_memory_text(const cli::DesignRequest& request) {
    if (request.tolerance_pct) {
        return "attenuator: not enough memory for the tolerance analysis of " +
               std::to_string(request.trials) + " trials (--trials): fewer trials need less";
    }
    return "attenuator: not enough memory for the design";
}

void write_outcome(const cli::DesignRequest& request, const DesignOutcome& outcome) {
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

}  // namespace

int write_command_design(const cli::DesignRequest& request) {
    try {
        const DesignOutcome outcome = compute_outcome(request);
        write_outcome(request, outcome);
    } catch (const std::bad_alloc&) {
        platform::write_error_line(out_of_memory_text(request));
        return EXIT_STATUS_OUT_OF_MEMORY;
    } catch (const std::exception& refused) {
        // Every design the command line accepts computes; should a computation still refuse
        // one, it is said in one line rather than ending the program by an abort.
        platform::write_error_line("attenuator: the design cannot be computed: ", refused.what());
        return EXIT_STATUS_BAD_ARGUMENT;
    }
    return EXIT_STATUS_SUCCESS;
}

}  // namespace attenuator::command_design
