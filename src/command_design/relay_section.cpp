/*
 * Designs a relay attenuator whose stages are switched by the bits of a code, and writes the
 * result as a text report, tables and a structured document. compute_relay fills one RelayOutcome
 * in a fixed order: the ideal design, then the chosen values with their stock and parts, then the
 * tolerance and the buying estimate. The output functions only read that outcome and leave out
 * what its empty optionals do not hold. Design positions are indexed by code, with the mute
 * position, if there is one, directly behind the last code, so loops over codes stop at code_count
 * and not at the size of the list.
 */
#include "command_design/relay_section.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "command_design/section_values.h"
#include "command_design/standard_section.h"
#include "report/text_grid.h"
#include "standard/resistor_marking.h"
#include "topology/topologies.h"

namespace attenuator::command_design {
namespace {

using model::Arm;

// The ideal resistances in the report, in ohms: a hundredth of an ohm is finer than any
// part a builder solders.
constexpr std::string_view OHMS_FORMAT = "%.2f";

std::string ohms_text(double ohms) {
    return formatted_text(OHMS_FORMAT, {ohms});
}

using topology::termination_role;

// Looks the termination up by its role in the ideal build. Empty means that the build has none,
// because the wiper load already is the source load; the report then changes its wording in two
// places.
std::optional<double> termination_of(const RelayOutcome& relay) {
    const model::Part* termination = model::find_part(relay.build, termination_role(relay.stages));
    return termination != nullptr ? std::optional(termination->resistor.value) : std::nullopt;
}

// 4 stages give 1 << 4 = 16 codes, 0 to 15. The mute position is not counted, so this number is
// also its index in the design's positions. The shift needs stages below 32.
std::uint32_t code_count(const RelayOutcome& relay) {
    return std::uint32_t{1} << relay.stages;
}

// The mute position, behind the codes, where there is one.
const model::IdealPosition* mute_of(const RelayOutcome& relay) {
    // There must be at least one position, since back() on an empty list is undefined. The pointer
    // refers into relay and is valid only while relay's positions stay as they are.
    const model::IdealPosition& last = relay.design.positions.back();
    return last.mute ? &last : nullptr;
}

// The relays of the mute position: every stage in, as the last code has them.
const std::string& mute_relays(const RelayOutcome& relay) {
    // relays has one pattern per code and none for the mute, so its last entry belongs to code
    // 2^stages - 1, where the bits of the stages are all 1.
    return relay.relays.back();
}

// Counts the double-pole relays alone: 4 stages on 2 channels need 8. The mute's single-pole
// relays, one per channel, are added separately wherever relays are listed.
int relay_count(const RelayOutcome& relay) {
    return relay.stages * relay.channels;
}

// A WorstStep names the upper code of a step. For 4 stages of 1 dB per code that is 8: going from
// 0111 to 1000 moves all four relays, which can pass 0000, 7 dB louder than code 7, or 1111, 7 dB
// quieter than code 8. It prints as "code 7 to 8".
void put_switching_worst(TextSink& sink, const topology::Switching& switching) {
    const topology::WorstStep& transient = switching.worst_transient;
    const topology::WorstStep& dip = switching.worst_dip;
    // The views refer to temporary strings, which live until the end of this statement; the
    // formatting has to be finished by then.
    put_formatted(sink, "Worst transient = %s dB above the louder code (code %d to %d)\n",
                  {std::string_view(decibels_text(transient.db)),
                   ReportArg::whole(transient.code - 1), ReportArg::whole(transient.code)});
    put_formatted(sink, "Worst dip       = %s dB below the quieter code (code %d to %d)\n",
                  {std::string_view(decibels_text(dip.db)), ReportArg::whole(dip.code - 1),
                   ReportArg::whole(dip.code)});
}

// The part of the report on the chosen values.
void put_chosen_values(TextSink& sink, const RelayOutcome& relay) {
    // Needs both chosen and chosen_switching, which compute_relay sets together; the caller checks
    // chosen before coming here.
    const standard::BuildFigures& chosen = *relay.chosen;
    const model::Build& build = chosen.build;
    put_standard_heading(sink, chosen, topology::BuildKind::relay);
    using Align = TextGrid::Align;
    TextGrid stages({Align::right, Align::right, Align::left, Align::left});
    stages.add_row({"Stage", "Att.(dB)", "Series", "Shunt"});
    for (int k = 1; k <= relay.stages; ++k) {
        // The attenuation is the stage's nominal share, computed from the ideal step, while the
        // markings beside it are the chosen parts. What the chosen values really attenuate follows
        // in the figure table.
        stages.add_row({whole_text(k),
                        decibels_text(topology::stage_attenuation_db(relay.design.step_db, k)),
                        marking(model::find_part(build, {k, Arm::series})),
                        marking(model::find_part(build, {k, Arm::shunt}))});
    }
    stages.put(sink);
    sink.put("\n\n");
    put_formatted(
        sink, "Termination: %s",
        {std::string_view(marking(model::find_part(build, termination_role(relay.stages))))});
    put_out_of_range_note(sink, build);
    // The relays of each code are in the table above.
    sink.put("\n");
    put_figure_table(sink, chosen, CODES);
    put_worst_errors(sink, chosen, CODES);
    sink.put("\n");
    put_switching_worst(sink, *relay.chosen_switching);
    sink.put("\n");
    put_parts_list(sink, relay.parts);
    sink.put("\n");
    put_formatted(sink, "Relays: %d double-pole, one per stage and channel\n",
                  {ReportArg::whole(relay_count(relay))});
    // On 2 channels with 4 stages and a mute the list reads 8 double-pole and 2 single-pole
    // relays.
    if (mute_of(relay) != nullptr) {
        put_formatted(sink, "        %d single-pole for the mute, one per channel\n",
                      {ReportArg::whole(relay.channels)});
    }
    put_stock_places(sink, relay.parts);
    if (relay.assignment) {
        put_assignment_section(sink, *relay.assignment, *relay.chosen, topology::BuildKind::relay);
    }
}

// Which of a stage's chosen values had an ideal outside the series' range: "series",
// "shunt", both, or none (an empty cell).
formats::Cell stage_out_of_range(const model::Part* series, const model::Part* shunt) {
    // The first index is the series flag, the second the shunt flag: with only the shunt flagged,
    // NAMES[0][1] gives "shunt".
    static constexpr std::string_view NAMES[2][2] = {{"", "shunt"}, {"series", "series shunt"}};
    const std::string_view names = NAMES[flagged(series)][flagged(shunt)];
    return names.empty() ? formats::Cell{} : formats::Cell{names};
}

}  // namespace

// The order of the steps matters. The ideal design comes first, because the values are chosen for
// it. The stock is assigned before the parts list, which takes the assignment into account, and
// the tolerance and the buying estimate come after the choice they work on. Without a choice, the
// parts list stays as constructed.
RelayOutcome compute_relay(const DesignRequest& request) {
    RelayOutcome relay;
    relay.stages = request.stages;
    relay.design = topology::relay_design(request.source_ohm, request.load_ohm, request.db_per_step,
                                          request.stages, request.mute);
    relay.build = topology::ideal_relay(relay.design);
    std::vector<double> ideal_losses;
    const std::size_t codes = code_count(relay);
    // Stopping at codes keeps the mute out of the patterns and the losses; in the losses it would
    // count as one more code step. Both lists are filled before code 0 is skipped, so that their
    // indices remain the codes.
    for (std::size_t code = 0; code < codes; ++code) {
        relay.relays.push_back(
            topology::relay_pattern(static_cast<std::uint32_t>(code), relay.stages));
        ideal_losses.push_back(relay.design.positions[code].attenuation_db);
        if (code == 0) {
            continue;
        }
        const double output = relay.design.positions[code].output;
        OutputExtremes& extremes = relay.extremes;
        // Code 1 seeds both extremes. Starting from the default 0.0 instead, the minimum could
        // never rise above 0. With a single stage, code 1 is the only one counted, so the two are
        // equal and the difference is 0.
        extremes.max_ohm = code == 1 ? output : std::max(extremes.max_ohm, output);
        extremes.min_ohm = code == 1 ? output : std::min(extremes.min_ohm, output);
    }
    relay.extremes.delta_ohm = relay.extremes.max_ohm - relay.extremes.min_ohm;
    relay.switching = topology::relay_switching(ideal_losses);
    relay.channels = request.channels;
    if (chooses_values(request)) {
        relay.chosen = choose_standard_values(request, relay.design);
        if (request.stock) {
            relay.assignment = assign_stock(request, *relay.chosen, termination_role(relay.stages));
        }
        // The null pointer tells the parts list that no stock was assigned.
        relay.parts = make_parts_list(request, relay.chosen->build, termination_role(relay.stages),
                                      relay.assignment ? &relay.assignment->assignment : nullptr);
        // The switching figures are worked out again from the real losses, since chosen values
        // shift the codes away from their equal steps. The mute is left out here too.
        std::vector<double> real_losses;
        for (std::size_t code = 0; code < codes; ++code) {
            real_losses.push_back(relay.chosen->positions[code].attenuation_db);
        }
        relay.chosen_switching = topology::relay_switching(real_losses);
    }
    if (request.tolerance_pct) {
        // The tolerance is that of the parts to be soldered in: the chosen build where there is
        // one, otherwise the ideal build.
        relay.tolerance = analyse_tolerance(request, relay.design,
                                            relay.chosen ? relay.chosen->build : relay.build);
    }
    // A request with match_db must also be one that chooses values, because relay.chosen is
    // dereferenced here. note_spares comes last, as it needs both the finished parts list and the
    // estimate.
    if (request.match_db) {
        relay.buy = estimate_buying(request, *relay.chosen);
        note_spares(relay.parts, *relay.buy);
    }
    return relay;
}

void put_relay_report(TextSink& sink, const RelayOutcome& relay) {
    const model::IdealDesign& design = relay.design;
    const std::uint32_t codes = code_count(relay);
    const std::string step = decibels_text(design.step_db);
    // The deepest code sits at codes - 1. The last element of positions would be the mute where
    // there is one.
    const std::string deepest = decibels_text(design.positions[codes - 1].attenuation_db);
    put_formatted(sink, "Relay attenuator: %d stages switched in or out by relays, %d codes\n",
                  {ReportArg::whole(relay.stages), ReportArg::whole(codes)});
    const std::string source = standard::resistor_marking(design.source);
    const std::string load = standard::resistor_marking(design.load);
    put_formatted(sink, "Source load %s, wiper load %s, %s dB per code from 0 to %s dB\n",
                  {std::string_view(source), std::string_view(load), std::string_view(step),
                   std::string_view(deepest)});

    using Align = TextGrid::Align;
    TextGrid stages(std::vector<Align>(4, Align::right));
    stages.add_row({"Stage", "Att.(dB)", "Series(ohm)", "Shunt(ohm)"});
    for (int k = 1; k <= relay.stages; ++k) {
        // The lookups are dereferenced directly, so the ideal build has to hold a series and a
        // shunt part for stages 1 to relay.stages, whatever their values.
        stages.add_row({whole_text(k),
                        decibels_text(topology::stage_attenuation_db(design.step_db, k)),
                        ohms_text(model::find_part(relay.build, {k, Arm::series})->resistor.value),
                        ohms_text(model::find_part(relay.build, {k, Arm::shunt})->resistor.value)});
    }
    stages.put(sink);
    sink.put("\n\n");
    // The termination in parallel with the wiper load gives the source load. For a source load of
    // 10 kOhm and a wiper load of 100 kOhm it is 1 / (1/10000 - 1/100000) = 11111.11 ohm. With
    // equal loads nothing has to be added and the other branch is printed.
    if (const std::optional<double> termination = termination_of(relay)) {
        put_formatted(sink,
                      "Termination %s ohm from the output to ground: with the %s load\n"
                      "it makes the source load, %s\n",
                      {std::string_view(ohms_text(*termination)), std::string_view(load),
                       std::string_view(source)});
    } else {
        sink.put("Termination: none, the wiper load is the source load\n");
    }

    put_formatted(sink, "\nRelays: stage %d first, 1 = the stage switched in",
                  {ReportArg::whole(relay.stages)});
    TextGrid table(std::vector<Align>(7, Align::right));
    table.add_row({std::string(CODES.heading), "Relays", "Att.(dB)", "Input(ohm)", "Output(ohm)",
                   "Transient(dB)", "Dip(dB)"});
    for (std::uint32_t code = 0; code < codes; ++code) {
        const model::IdealPosition& position = design.positions[code];
        // steps[code] describes the move from code - 1 to code. Code 0 has no code before it, so
        // its two switching cells are blank.
        const std::optional<topology::CodeStep>& step_to = relay.switching.steps[code];
        table.add_row({CODES.number_text(code), relay.relays[code],
                       decibels_text(position.attenuation_db), ohms_text(position.input),
                       ohms_text(position.output),
                       step_to ? decibels_text(step_to->transient_any_order_db) : "",
                       step_to ? decibels_text(step_to->dip_safe_order_db) : ""});
    }
    if (const model::IdealPosition* mute = mute_of(relay)) {
        // The switching cells are blank because the mute took no part in the switching
        // calculation, and a word stands in place of a loss in dB.
        table.add_row({CODES.row_text(codes, true), mute_relays(relay), std::string(MUTE_TEXT),
                       ohms_text(mute->input), ohms_text(mute->output), "", ""});
    }
    table.put(sink);
    sink.put("\n\n");
    put_formatted(
        sink, "Output resistance from %s to %s ohm over codes 1 to %d\n",
        {std::string_view(ohms_text(relay.extremes.min_ohm)),
         std::string_view(ohms_text(relay.extremes.max_ohm)), ReportArg::whole(codes - 1)});
    put_switching_worst(sink, relay.switching);
    sink.put(
        "Transient: the loudest state passed while the relays of a step move in any\n"
        "order. Dip: the quietest passed when the relays that switch a stage in move\n"
        "first and those that switch one out after, which never passes a louder one.\n");

    put_formatted(sink,
                  "\nWiring, per channel: one double-pole relay per stage, energised to switch\n"
                  "its stage in, the relay of stage k by bit k - 1 of the code. The chain runs\n"
                  "from the input through stages 1 to %d to the output%s.\n",
                  {ReportArg::whole(relay.stages),
                   termination_of(relay) ? ";\nthe termination from the output to ground" : ""});
    sink.put(
        "Each stage: its series resistor from the stage's input to its output, with the\n"
        "normally closed contact of pole A across it (the stage bypassed at rest); its\n"
        "shunt from the stage's output to ground through the normally open contact of\n"
        "pole B (connected only while the stage is in).\n");
    if (mute_of(relay) != nullptr) {
        sink.put(
            "Mute: one more relay, single-pole, whose normally open contact ties the output\n"
            "to ground while energised. Every stage is switched in with it, which keeps the\n"
            "source's load nearest the source load (the mute row's input).\n");
    }
    if (relay.chosen) {
        sink.put("\n");
        put_chosen_values(sink, relay);
    }
    // The tolerance section is printed for ideal values too; a null pointer then says that nothing
    // was chosen.
    if (relay.tolerance) {
        sink.put("\n");
        put_tolerance_section(sink, *relay.tolerance, topology::BuildKind::relay,
                              relay.chosen ? &*relay.chosen : nullptr);
    }
    if (relay.buy) {
        sink.put("\n");
        put_buy_section(sink, *relay.buy, relay.parts, topology::BuildKind::relay);
    }
}

// Builds the rows in the order of the design's positions, codes first and the mute last. The
// optional blocks are then appended to the columns and to the finished rows alike, so a block must
// add as many cells to a row as it adds headings, and in the same order.
formats::Table relay_codes_table(const RelayOutcome& relay) {
    formats::Table table;
    table.columns = {"code",
                     "relays",
                     "attenuation_db",
                     "input_ohm",
                     "output_ohm",
                     "transient_any_order_db",
                     "dip_safe_order_db"};
    for (std::uint32_t code = 0; code < code_count(relay); ++code) {
        const model::IdealPosition& position = relay.design.positions[code];
        const std::optional<topology::CodeStep>& step_to = relay.switching.steps[code];
        table.rows.push_back(
            {std::int64_t{code}, std::string_view(relay.relays[code]), position.attenuation_db,
             position.input, position.output,
             step_to ? formats::Cell{step_to->transient_any_order_db} : formats::Cell{},
             step_to ? formats::Cell{step_to->dip_safe_order_db} : formats::Cell{}});
    }
    if (const model::IdealPosition* mute = mute_of(relay)) {
        // Seven cells, like the rows of the codes, so that the blocks appended below fall under
        // their own headings. The code, the loss and the two switching figures are empty and not
        // 0, which would read as real values.
        table.rows.push_back({formats::Cell{}, std::string_view(mute_relays(relay)),
                              formats::Cell{}, mute->input, mute->output, formats::Cell{},
                              formats::Cell{}});
    }
    if (relay.chosen) {
        table.columns.insert(table.columns.end(), FIGURE_COLUMNS.begin(), FIGURE_COLUMNS.end());
        // The row number serves as index into the chosen positions. This includes the mute row, so
        // that list must have the same order as the rows and be at least as long.
        for (std::size_t row = 0; row < table.rows.size(); ++row) {
            append_figure_cells(table.rows[row], relay.chosen->positions[row]);
        }
    }
    if (relay.tolerance) {
        append_tolerance_columns(table, *relay.tolerance);
    }
    append_mute_column(table, relay.design.positions);
    return table;
}

formats::Table relay_parts_table(const RelayOutcome& relay) {
    formats::Table table = parts_table(relay.parts, "resistor");
    // The relay rows are written with five cells, whatever further columns the resistor table has;
    // the loop at the end brings them to full width.
    table.rows.push_back({formats::Cell{}, std::int64_t{relay_count(relay)},
                          std::string_view("double-pole relay"), formats::Cell{}, formats::Cell{}});
    if (mute_of(relay) != nullptr) {
        table.rows.push_back({formats::Cell{}, std::int64_t{relay.channels},
                              std::string_view("single-pole relay"), formats::Cell{},
                              formats::Cell{}});
    }
    // A stock holds resistors: a relay's in_stock and to_buy are empty.
    for (std::vector<formats::Cell>& row : table.rows) {
        row.resize(table.columns.size());
    }
    return table;
}

// Collects the parameters, the stage table and the summary first and puts the document together at
// the end. Entries that depend on an option are missing altogether when it was not used, while
// parameters, stages, termination_ohm, codes and summary are written for any outcome.
std::vector<formats::NamedSection> relay_document(const DesignRequest& request,
                                                  const RelayOutcome& relay) {
    std::vector<formats::Field> parameters = design_parameters(request);
    parameters.push_back({"build", topology::build_name(topology::BuildKind::relay)});
    const standard::BuildFigures* chosen = relay.chosen ? &*relay.chosen : nullptr;
    if (chosen != nullptr) {
        parameters.push_back({"series", series_cell(*chosen)});
        append_rule_parameters(parameters, *chosen, relay.parts);
    }
    if (relay.tolerance) {
        append_tolerance_parameters(parameters, *relay.tolerance);
    }
    if (relay.buy) {
        append_buy_parameters(parameters, *relay.buy);
    }

    formats::Table stages;
    stages.columns = {"stage", "attenuation_db", "series_ohm", "shunt_ohm"};
    // The headings are laid down in the order in which the cells are appended below: 4 ideal
    // columns, 2 chosen values, 6 for joined parts, then out_of_range. That makes 13 columns with
    // combined parts, 7 without, and 4 where nothing was chosen. A change here needs the same
    // change in the rows.
    if (chosen != nullptr) {
        static constexpr std::string_view CHOSEN[] = {"series_chosen_ohm", "shunt_chosen_ohm"};
        static constexpr std::string_view JOINED[] = {"series_first_ohm", "series_second_ohm",
                                                      "series_joined",    "shunt_first_ohm",
                                                      "shunt_second_ohm", "shunt_joined"};
        for (const std::string_view name : CHOSEN) {
            stages.columns.push_back(name);
        }
        if (chosen->combine) {
            for (const std::string_view name : JOINED) {
                stages.columns.push_back(name);
            }
        }
        stages.columns.emplace_back("out_of_range");
    }
    // The last code has every stage switched in, so its sections supply a row for each stage; a
    // lower code would lack the bypassed ones. The last position of the build will not do, as it
    // can be the mute.
    for (const model::Section& section : relay.build.positions[code_count(relay) - 1].sections) {
        if (section.series.empty()) {
            continue;  // the termination
        }
        // The stage number is read from the part's role and not counted along, so a row is
        // labelled correctly in whatever order the sections stand.
        const int k = relay.build.parts[section.series.front()].role.place;
        stages.rows.push_back({std::int64_t{k},
                               topology::stage_attenuation_db(relay.design.step_db, k),
                               relay.build.parts[section.series.front()].resistor.value,
                               relay.build.parts[*section.shunt].resistor.value});
        if (chosen != nullptr) {
            // The indices in section belong to relay.build. The chosen build has its own list of
            // parts, so its parts are found by stage and arm instead.
            const model::Part* series = model::find_part(chosen->build, {k, Arm::series});
            const model::Part* shunt = model::find_part(chosen->build, {k, Arm::shunt});
            std::vector<formats::Cell>& row = stages.rows.back();
            row.insert(row.end(), {series->resistor.value, shunt->resistor.value});
            if (chosen->combine) {
                // The three cells of the series part go before those of the shunt, as in the
                // JOINED headings.
                append_parts(row, series);
                append_parts(row, shunt);
            }
            row.push_back(stage_out_of_range(series, shunt));
        }
    }

    std::vector<formats::Field> summary;
    summary.push_back({"output_max_ohm", relay.extremes.max_ohm});
    summary.push_back({"output_min_ohm", relay.extremes.min_ohm});
    summary.push_back({"output_delta_ohm", relay.extremes.delta_ohm});
    summary.push_back({"transient_any_order_worst_db", relay.switching.worst_transient.db});
    summary.push_back({"dip_safe_order_worst_db", relay.switching.worst_dip.db});
    if (chosen != nullptr) {
        append_standard_summary(summary, *chosen);
        // The same two switching figures once more, now from the losses of the chosen values, so
        // that they can be compared with the ideal ones above.
        summary.push_back(
            {"transient_any_order_real_worst_db", relay.chosen_switching->worst_transient.db});
        summary.push_back({"dip_safe_order_real_worst_db", relay.chosen_switching->worst_dip.db});
    }
    if (relay.tolerance) {
        append_tolerance_summary(summary, *relay.tolerance);
    }
    append_stock_summary(summary, relay.parts);
    if (relay.assignment) {
        append_assignment_summary(summary, *relay.assignment, relay.channels);
    }

    std::vector<formats::NamedSection> document;
    // The three local collections are moved into the document and must not be used after their
    // move. The summary is therefore completed before it is moved in at the end.
    document.push_back({"parameters", std::move(parameters)});
    document.push_back({"stages", std::move(stages)});
    document.push_back({"termination_ohm", optional_cell(termination_of(relay))});
    if (chosen != nullptr) {
        const model::Part* termination =
            model::find_part(chosen->build, termination_role(relay.stages));
        document.push_back({"termination_chosen_ohm", value_cell(termination)});
        if (chosen->combine) {
            std::vector<formats::Cell> parts;
            // parts[0] to parts[2] are read whether or not there is a termination, so append_parts
            // has to give three cells for a null part as well.
            append_parts(parts, termination);
            document.push_back({"termination_first_ohm", parts[0]});
            document.push_back({"termination_second_ohm", parts[1]});
            document.push_back({"termination_joined", parts[2]});
        }
    }
    document.push_back({"codes", relay_codes_table(relay)});
    // The parts list is filled only when values were chosen; without them the relays would stand
    // in it alone.
    if (chosen != nullptr) {
        document.push_back({"parts", relay_parts_table(relay)});
    }
    if (relay.buy) {
        document.push_back({"buy_estimate", buy_document(*relay.buy, relay.parts)});
    }
    if (relay.assignment) {
        document.push_back({"assignment", assignment_document(*relay.assignment, *relay.chosen,
                                                              topology::BuildKind::relay)});
    }
    document.push_back({"summary", std::move(summary)});
    return document;
}

}  // namespace attenuator::command_design
