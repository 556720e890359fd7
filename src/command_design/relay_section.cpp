#include "command_design/relay_section.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "command_design/section_values.h"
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

std::string whole_text(std::int64_t value) {
    return formatted_text("%d", {ReportArg::whole(value)});
}

double part_value(const model::Build& build, model::Role role) {
    return build.parts[*model::part_at(build, role)].resistor.value;
}

std::optional<double> termination_of(const RelayOutcome& relay) {
    const auto index = model::part_at(relay.build, {relay.stages + 1, Arm::shunt});
    if (!index) {
        return std::nullopt;
    }
    return relay.build.parts[*index].resistor.value;
}

std::uint32_t code_count(const RelayOutcome& relay) {
    return static_cast<std::uint32_t>(relay.codes.size());
}

}  // namespace

RelayOutcome compute_relay(const DesignRequest& request) {
    RelayOutcome relay;
    relay.stages = request.stages;
    relay.design = topology::relay_design(request.source_ohm, request.load_ohm, request.db_per_step,
                                          request.stages);
    relay.build = topology::ideal_relay(relay.design);
    std::vector<double> ideal_losses;
    for (std::size_t code = 0; code < relay.build.positions.size(); ++code) {
        relay.codes.push_back(model::response(relay.build, relay.build.positions[code]));
        relay.relays.push_back(
            topology::relay_pattern(static_cast<std::uint32_t>(code), relay.stages));
        ideal_losses.push_back(relay.design.positions[code].attenuation_db);
        if (code == 0) {
            continue;
        }
        const double output = relay.codes.back().output;
        OutputExtremes& extremes = relay.extremes;
        extremes.max_ohm = code == 1 ? output : std::max(extremes.max_ohm, output);
        extremes.min_ohm = code == 1 ? output : std::min(extremes.min_ohm, output);
    }
    relay.extremes.delta_ohm = relay.extremes.max_ohm - relay.extremes.min_ohm;
    relay.switching = topology::relay_switching(ideal_losses);
    return relay;
}

void put_relay_report(TextSink& sink, const RelayOutcome& relay) {
    const model::IdealDesign& design = relay.design;
    const std::uint32_t codes = code_count(relay);
    const std::string step = decibels_text(design.step_db);
    const std::string deepest = decibels_text(design.positions.back().attenuation_db);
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
        stages.add_row({whole_text(k),
                        decibels_text(topology::stage_attenuation_db(design.step_db, k)),
                        ohms_text(part_value(relay.build, {k, Arm::series})),
                        ohms_text(part_value(relay.build, {k, Arm::shunt}))});
    }
    stages.put(sink);
    sink.put("\n\n");
    if (const std::optional<double> termination = termination_of(relay)) {
        put_formatted(sink,
                      "Termination %s ohm from the output to ground: with the %s load it makes\n"
                      "the source load, %s\n",
                      {std::string_view(ohms_text(*termination)), std::string_view(load),
                       std::string_view(source)});
    } else {
        sink.put("Termination: none, the wiper load is the source load\n");
    }

    put_formatted(sink, "\nRelays: stage %d first, 1 = the stage switched in",
                  {ReportArg::whole(relay.stages)});
    TextGrid table(std::vector<Align>(7, Align::right));
    table.add_row(
        {"Code", "Relays", "Att.(dB)", "Input(ohm)", "Output(ohm)", "Transient(dB)", "Dip(dB)"});
    for (std::uint32_t code = 0; code < codes; ++code) {
        const model::Response& response = relay.codes[code];
        const std::optional<topology::CodeStep>& step_to = relay.switching.steps[code];
        table.add_row({whole_text(code), relay.relays[code],
                       decibels_text(design.positions[code].attenuation_db),
                       ohms_text(response.input), ohms_text(response.output),
                       step_to ? decibels_text(step_to->transient_any_order_db) : "",
                       step_to ? decibels_text(step_to->dip_safe_order_db) : ""});
    }
    table.put(sink);
    sink.put("\n\n");
    put_formatted(
        sink, "Output resistance from %s to %s ohm over codes 1 to %d\n",
        {std::string_view(ohms_text(relay.extremes.min_ohm)),
         std::string_view(ohms_text(relay.extremes.max_ohm)), ReportArg::whole(codes - 1)});
    const topology::WorstStep& transient = relay.switching.worst_transient;
    const topology::WorstStep& dip = relay.switching.worst_dip;
    put_formatted(sink, "Worst transient = %s dB above the louder code (code %d to %d)\n",
                  {std::string_view(decibels_text(transient.db)),
                   ReportArg::whole(transient.code - 1), ReportArg::whole(transient.code)});
    put_formatted(sink, "Worst dip       = %s dB below the quieter code (code %d to %d)\n",
                  {std::string_view(decibels_text(dip.db)), ReportArg::whole(dip.code - 1),
                   ReportArg::whole(dip.code)});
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
}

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
        const model::Response& response = relay.codes[code];
        const std::optional<topology::CodeStep>& step_to = relay.switching.steps[code];
        table.rows.push_back(
            {std::int64_t{code}, std::string_view(relay.relays[code]),
             relay.design.positions[code].attenuation_db, response.input, response.output,
             step_to ? formats::Cell{step_to->transient_any_order_db} : formats::Cell{},
             step_to ? formats::Cell{step_to->dip_safe_order_db} : formats::Cell{}});
    }
    return table;
}

std::vector<formats::NamedSection> relay_document(const DesignRequest& request,
                                                  const RelayOutcome& relay) {
    std::vector<formats::Field> parameters = design_parameters(request);
    parameters.push_back({"build", topology::build_name(topology::BuildKind::relay)});

    formats::Table stages;
    stages.columns = {"stage", "attenuation_db", "series_ohm", "shunt_ohm"};
    for (const model::Section& section : relay.build.positions.back().sections) {
        if (section.series.empty()) {
            continue;  // the termination
        }
        const int k = relay.build.parts[section.series.front()].role.place;
        stages.rows.push_back({std::int64_t{k},
                               topology::stage_attenuation_db(relay.design.step_db, k),
                               relay.build.parts[section.series.front()].resistor.value,
                               relay.build.parts[*section.shunt].resistor.value});
    }

    std::vector<formats::Field> summary;
    summary.push_back({"output_max_ohm", relay.extremes.max_ohm});
    summary.push_back({"output_min_ohm", relay.extremes.min_ohm});
    summary.push_back({"output_delta_ohm", relay.extremes.delta_ohm});
    summary.push_back({"transient_any_order_worst_db", relay.switching.worst_transient.db});
    summary.push_back({"dip_safe_order_worst_db", relay.switching.worst_dip.db});

    std::vector<formats::NamedSection> document;
    document.push_back({"parameters", std::move(parameters)});
    document.push_back({"stages", std::move(stages)});
    document.push_back({"termination_ohm", optional_cell(termination_of(relay))});
    document.push_back({"codes", relay_codes_table(relay)});
    document.push_back({"summary", std::move(summary)});
    return document;
}

}  // namespace attenuator::command_design
