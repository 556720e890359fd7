/*
 * Computes what a request asks for and writes the result into a text sink in one of four formats.
 * The work divides by build: a relay request fills only the relay member of the outcome and is
 * written by a branch of its own, while the other builds start from the ladder design and add
 * chosen values, stock assignment, parts list, tolerance and buying, in that order because later
 * steps read earlier results. Writing only reads the finished outcome, so one outcome can go to
 * any sink.
 */
#include "command_design/design_outcome.h"

#include <string>
#include <utility>

#include "command_design/design_picture.h"
#include "command_design/relay_section.h"
#include "command_design/standard_section.h"
#include "command_design/tolerance_section.h"
#include "formats/csv_writer.h"
#include "formats/json_writer.h"
#include "formats/svg_chart.h"
#include "report/report_lines.h"

namespace attenuator::command_design {
namespace {

void put_relay(platform::TextSink& sink, const DesignRequest& request, const RelayOutcome& relay) {
    switch (request.format) {
        case OutputFormat::report:
            put_relay_report(sink, relay);
            break;
        case OutputFormat::csv:
            // The assignment needs both the wish and the result; where either is lacking, the CSV
            // falls back to the parts or the codes.
            if (request.assignment && relay.assignment) {
                sink.put(formats::csv_text(assignment_table(*relay.assignment, *relay.chosen)));
            } else {
                sink.put(formats::csv_text(request.parts ? relay_parts_table(relay)
                                                         : relay_codes_table(relay)));
            }
            break;
        case OutputFormat::json:
            sink.put(formats::json_text(relay_document(request, relay)));
            break;
        case OutputFormat::svg:
            sink.put(formats::svg_text(relay_chart(request, relay)));
            break;
    }
}

}  // namespace

std::string out_of_memory_reason(const DesignRequest& request) {
    // When memory runs out there is no outcome to look at, so the text is judged by what was asked
    // for, not by the step that failed.
    if (request.tolerance_pct) {
        return "not enough memory for the tolerance analysis of " + std::to_string(request.trials) +
               " trials (--trials)";
    }
    return "not enough memory for the design";
}

DesignOutcome compute_outcome(const DesignRequest& request) {
    if (request.build == topology::BuildKind::relay) {
        DesignOutcome outcome;
        // Ladder, chosen, parts and the other members stay at their defaults here; the relay build
        // keeps its own counterparts inside relay, and readers of the outcome have to look there
        // first.
        outcome.relay = compute_relay(request);
        return outcome;
    }
    // With a law, db_per_step and steps are 0 and the span carries the loss of every position; the
    // empty span stands for equal steps. The span only views the request's vector.
    return analysed_outcome(
        request,
        compute_ladder_design({request.source_ohm, request.load_ohm, request.db_per_step,
                               request.steps, request.mute},
                              request.law ? std::span<const double>(request.law->attenuation_db)
                                          : std::span<const double>()));
}

DesignOutcome analysed_outcome(const DesignRequest& request, LadderDesign ladder) {
    DesignOutcome outcome;
    // The parameter is spent after this move, so the steps below read outcome.ladder.
    outcome.ladder = std::move(ladder);
    if (chooses_values(request)) {
        outcome.chosen = choose_standard_values(request, outcome.ladder.ideal);
        // The pieces are assigned before the parts list is made, because the list is given a
        // pointer to the assignment, or null without a stock.
        if (request.stock) {
            outcome.assignment = assign_stock(request, *outcome.chosen);
        }
        outcome.parts =
            make_parts_list(request, outcome.chosen->build, std::nullopt,
                            outcome.assignment ? &outcome.assignment->assignment : nullptr);
    }
    if (request.tolerance_pct) {
        // The analysis runs on the values that would be built: the chosen ones, or without a
        // choice the build's own ideal values.
        outcome.tolerance = analyse_tolerance(
            request, outcome.ladder.ideal,
            outcome.chosen ? outcome.chosen->build
                           : topology::topology_of(request.build).ideal(outcome.ladder.ideal));
    }
    // A match is only valid together with standard values, which the dereference of chosen relies
    // on. The spares are noted in a parts list that already exists, so this step stays last.
    if (request.match_db) {
        outcome.buy = estimate_buying(request, *outcome.chosen);
        note_spares(outcome.parts, *outcome.buy);
    }
    return outcome;
}

std::int64_t pieces_short(const DesignRequest& request, const DesignOutcome& outcome) {
    if (!request.stock_only) {
        return 0;
    }
    // For a relay build outcome.parts is just the default list, so the count has to come from the
    // relay's own.
    return pieces_to_buy(outcome.relay ? outcome.relay->parts : outcome.parts);
}

void put_sections(platform::TextSink& sink, const DesignRequest& request,
                  const DesignOutcome& outcome) {
    if (outcome.chosen) {
        put_standard_section(sink, *outcome.chosen, request.build, outcome.parts);
    }
    if (outcome.assignment) {
        put_assignment_section(sink, *outcome.assignment, *outcome.chosen, request.build);
    }
    if (outcome.tolerance) {
        // The empty line is written only where a section stands above, so a tolerance analysis
        // without standard values starts at once.
        if (outcome.chosen) {
            sink.put("\n");
        }
        put_tolerance_section(sink, *outcome.tolerance, request.build,
                              outcome.chosen ? &*outcome.chosen : nullptr);
    }
    if (outcome.buy) {
        sink.put("\n");
        put_buy_section(sink, *outcome.buy, outcome.parts, request.build);
    }
}

void put_outcome(platform::TextSink& sink, const DesignRequest& request,
                 const DesignOutcome& outcome) {
    // Tested before the format, since a relay outcome leaves the ladder empty and the writers
    // below would have no positions to show.
    if (outcome.relay) {
        put_relay(sink, request, *outcome.relay);
        return;
    }
    switch (request.format) {
        case OutputFormat::report:
            put_printed_report(sink, outcome.ladder.record,
                               request.law ? std::string_view(request.law->text) : "");
            put_sections(sink, request, outcome);
            break;
        case OutputFormat::csv:
            // In CSV only one table is written: the assignment goes before the parts list, and the
            // parts list before the positions.
            if (request.assignment && outcome.assignment) {
                sink.put(formats::csv_text(assignment_table(*outcome.assignment, *outcome.chosen)));
            } else {
                sink.put(formats::csv_text(request.parts ? parts_table(outcome.parts)
                                                         : positions_table(outcome)));
            }
            break;
        case OutputFormat::json:
            sink.put(formats::json_text(design_document(request, outcome)));
            break;
        case OutputFormat::svg:
            sink.put(formats::svg_text(design_chart(request, outcome)));
            break;
    }
}

}  // namespace attenuator::command_design
