#include "command_design/assignment_section.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <string_view>

#include "command_design/parts_list.h"
#include "command_design/section_values.h"
#include "command_design/standard_section.h"
#include "formats/number_text.h"
#include "report/text_grid.h"
#include "report/wrapped_text.h"
#include "standard/resistor_marking.h"

namespace attenuator::command_design {
namespace {

// The dB figures of the section: matched channels differ by thousandths of a dB.
constexpr int MEASURED_DB_DECIMALS = 4;

// The parts a position's signal passes, in the chain's order: each divider's series parts,
// then its shunt.
std::vector<std::size_t> path_parts(const model::Position& position) {
    std::vector<std::size_t> parts;
    for (const model::Section& section : position.sections) {
        parts.insert(parts.end(), section.series.begin(), section.series.end());
        if (section.shunt) {
            parts.push_back(*section.shunt);
        }
    }
    return parts;
}

// Where the builder finds a piece: its row's label, or its line in the stock list; a piece
// to buy has neither.
std::string piece_place(const matching::Piece& piece, const standard::Stock& stock) {
    if (!piece.row) {
        return "to buy";
    }
    return stock_place(stock.rows[*piece.row]);
}

std::string pieces_text(const model::Build& build, const model::Position& position,
                        const std::vector<matching::Piece>& pieces, const standard::Stock& stock,
                        topology::BuildKind kind, const std::optional<model::Role>& termination) {
    const std::vector<std::size_t> first = matching::first_slots(build);
    const auto line_text = [&stock](const matching::Piece& piece) {
        return piece.row ? std::to_string(stock.rows[*piece.row].line) : std::string("buy");
    };
    std::string text;
    for (const std::size_t index : path_parts(position)) {
        const model::Part& part = build.parts[index];
        if (!text.empty()) {
            text.append(";");
        }
        text.append(role_name(part.role, kind, termination).column);
        if (!(termination && part.role == *termination)) {
            text.append(":").append(std::to_string(part.role.place));
        }
        text.append("=").append(line_text(pieces[first[index]]));
        if (part.resistor.part_count() > 1) {
            text.append(part.resistor.join == model::Join::series ? "+" : "|")
                .append(line_text(pieces[first[index] + 1]));
        }
    }
    return text;
}

// The parts in the order a builder solders them: by place, the series arm first.
std::vector<std::size_t> parts_by_place(const model::Build& build) {
    std::vector<std::size_t> order(build.parts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&build](std::size_t a, std::size_t b) {
        const model::Role& x = build.parts[a].role;
        const model::Role& y = build.parts[b].role;
        return std::pair(x.place, x.arm == model::Arm::shunt) <
               std::pair(y.place, y.arm == model::Arm::shunt);
    });
    return order;
}

void put_pieces_table(TextSink& sink, const StockAssignment& assigned, const model::Build& build,
                      topology::BuildKind kind, const standard::Stock& stock) {
    using Align = TextGrid::Align;
    TextGrid table(
        {Align::right, Align::left, Align::left, Align::right, Align::left, Align::right});
    const bool relay = kind == topology::BuildKind::relay;
    table.add_row({relay ? "Stage" : "Pos", "Part", "Value", "Ch", "Piece", "Measured"});
    const std::vector<std::size_t> first = matching::first_slots(build);
    int place_shown = 0;
    for (const std::size_t index : parts_by_place(build)) {
        const model::Part& part = build.parts[index];
        const bool terminating = assigned.termination && part.role == *assigned.termination;
        // Each place's number once, on its first part's row.
        const bool new_place = !terminating && part.role.place != place_shown;
        place_shown = part.role.place;
        for (std::size_t slot = 0; slot < part.resistor.part_count(); ++slot) {
            std::string value = standard::order_code(part.resistor.part(slot));
            if (slot > 0) {
                value.insert(0, part.resistor.join == model::Join::series ? "+ " : "|| ");
            }
            for (std::size_t c = 0; c < assigned.assignment.pieces.size(); ++c) {
                const matching::Piece& piece = assigned.assignment.pieces[c][first[index] + slot];
                const bool heads = c == 0;
                table.add_row(
                    {heads && slot == 0 && new_place ? whole_text(part.role.place) : "",
                     heads && slot == 0
                         ? std::string(role_name(part.role, kind, assigned.termination).label)
                         : "",
                     heads ? value : "", whole_text(static_cast<std::int64_t>(c) + 1),
                     piece_place(piece, stock),
                     piece.measured ? formats::shortest_text(piece.ohms) : ""});
            }
        }
    }
    table.put(sink);
}

void put_figures_table(TextSink& sink, const StockAssignment& assigned, const model::Build& build,
                       const Numbering& numbering) {
    using Align = TextGrid::Align;
    const bool several = assigned.figures.channels.size() > 1;
    TextGrid table({Align::right, Align::right, Align::right, Align::right, Align::right,
                    Align::right, Align::right, Align::right});
    std::vector<std::string> heading{std::string(numbering.heading), "Target(dB)", "Ch", "Att.(dB)",
                                     "Error(dB)"};
    if (several) {
        heading.push_back("Mismatch(dB)");
    }
    heading.insert(heading.end(), {"Input", "Output"});
    table.add_row(std::move(heading));
    for (std::size_t p = 0; p < build.positions.size(); ++p) {
        const bool grounded = build.positions[p].grounded;
        for (std::size_t c = 0; c < assigned.figures.channels.size(); ++c) {
            const model::Response& response = assigned.figures.channels[c][p];
            const bool heads = c == 0;
            std::vector<std::string> row{
                heads ? numbering.row_text(p, grounded) : "",
                heads && !grounded ? decibels_text(assigned.target_db[p], MEASURED_DB_DECIMALS)
                                   : "",
                whole_text(static_cast<std::int64_t>(c) + 1)};
            if (grounded) {
                row.insert(row.end(), {std::string(MUTE_TEXT), ""});
            } else {
                row.push_back(decibels_text(response.attenuation_db, MEASURED_DB_DECIMALS));
                row.push_back(error_text(response.attenuation_db - assigned.target_db[p],
                                         MEASURED_DB_DECIMALS));
            }
            if (several) {
                row.push_back(heads && !grounded ? decibels_text(assigned.figures.mismatch_db[p],
                                                                 MEASURED_DB_DECIMALS)
                                                 : "");
            }
            row.push_back(standard::resistor_marking(response.input));
            row.push_back(standard::resistor_marking(response.output));
            table.add_row(std::move(row));
        }
    }
    table.put(sink);
}

}  // namespace

StockAssignment assign_stock(const DesignRequest& request, const standard::BuildFigures& chosen,
                             std::optional<model::Role> termination) {
    StockAssignment assigned;
    assigned.target_db = standard::target_losses(chosen);
    assigned.assignment =
        matching::assign_pieces(chosen.build, assigned.target_db, *request.stock, request.channels);
    assigned.figures =
        matching::measured_figures(chosen.build, assigned.target_db, assigned.assignment);
    assigned.termination = termination;
    assigned.stock = &*request.stock;
    for (const std::vector<matching::Piece>& pieces : assigned.assignment.pieces) {
        for (const model::Position& position : chosen.build.positions) {
            assigned.pieces.push_back(pieces_text(chosen.build, position, pieces, *request.stock,
                                                  request.build, termination));
        }
    }
    return assigned;
}

void put_assignment_section(TextSink& sink, const StockAssignment& assigned,
                            const standard::BuildFigures& chosen, topology::BuildKind build) {
    if (!matching::places_measured(assigned.assignment)) {
        return;
    }
    const Numbering& numbering = numbering_of(build);
    const matching::MeasuredFigures& figures = assigned.figures;
    sink.put("\n\n");
    sink.put(wrapped_text(
        "Measured pieces, " +
        counted_text(static_cast<std::int64_t>(figures.channels.size()), "channel") +
        ": where each goes, by its label (or its line in the\nstock list) and its reading in "
        "ohms; a piece not measured counts at its marking"));
    sink.put("\n");
    put_pieces_table(sink, assigned, chosen.build, build, *assigned.stock);
    sink.put("\n\nWhat the pieces do, from their readings:\n");
    put_figures_table(sink, assigned, chosen.build, numbering);
    sink.put("\n\n");
    const auto place = [&](std::size_t index) {
        return numbering.place_text(index, chosen.build.positions[index].grounded, false);
    };
    if (figures.channels.size() == 1) {
        put_formatted(sink, "Worst attenuation error = %s dB at %s\n",
                      {std::string_view(error_text(figures.error_worst_db, MEASURED_DB_DECIMALS)),
                       std::string_view(place(figures.error_worst_position))});
        return;
    }
    put_formatted(sink, "Worst mismatch between channels = %s dB at %s\n",
                  {std::string_view(decibels_text(figures.mismatch_worst_db, MEASURED_DB_DECIMALS)),
                   std::string_view(place(figures.mismatch_worst_position))});
    put_formatted(sink, "Worst attenuation error         = %s dB at %s, channel %d\n",
                  {std::string_view(error_text(figures.error_worst_db, MEASURED_DB_DECIMALS)),
                   std::string_view(place(figures.error_worst_position)),
                   ReportArg::whole(static_cast<std::int64_t>(figures.error_worst_channel) + 1)});
}

formats::Table assignment_table(const StockAssignment& assigned,
                                const standard::BuildFigures& chosen) {
    formats::Table table;
    table.columns = {"channel",
                     "position",
                     "attenuation_db",
                     "attenuation_measured_db",
                     "error_measured_db",
                     "mismatch_measured_db",
                     "input_measured_ohm",
                     "output_measured_ohm",
                     "pieces"};
    const std::size_t positions = chosen.build.positions.size();
    const bool several = assigned.figures.channels.size() > 1;
    for (std::size_t c = 0; c < assigned.figures.channels.size(); ++c) {
        for (std::size_t p = 0; p < positions; ++p) {
            const model::Response& response = assigned.figures.channels[c][p];
            const bool grounded = chosen.build.positions[p].grounded;
            std::vector<formats::Cell> row{static_cast<std::int64_t>(c) + 1,
                                           static_cast<std::int64_t>(p) + 1};
            if (grounded) {
                row.insert(row.end(), 4, formats::Cell{});
            } else {
                row.insert(row.end(), {assigned.target_db[p], response.attenuation_db,
                                       response.attenuation_db - assigned.target_db[p],
                                       several ? formats::Cell{assigned.figures.mismatch_db[p]}
                                               : formats::Cell{}});
            }
            row.insert(row.end(), {response.input, response.output,
                                   std::string_view(assigned.pieces[c * positions + p])});
            table.rows.push_back(std::move(row));
        }
    }
    return table;
}

formats::NestedTable assignment_document(const StockAssignment& assigned,
                                         const standard::BuildFigures& chosen,
                                         topology::BuildKind build) {
    const standard::Stock& stock = *assigned.stock;
    formats::NestedTable document;
    document.table = assignment_table(assigned, chosen);
    document.table.columns.pop_back();
    for (std::vector<formats::Cell>& row : document.table.rows) {
        row.pop_back();
    }
    document.items_at = 2;
    document.items_name = "parts";
    const std::vector<std::size_t> first = matching::first_slots(chosen.build);
    for (const std::vector<matching::Piece>& pieces : assigned.assignment.pieces) {
        for (const model::Position& position : chosen.build.positions) {
            formats::Table items;
            items.columns = {"role", "place", "join", "value_ohm", "label", "line", "measured_ohm"};
            for (const std::size_t index : path_parts(position)) {
                const model::Part& part = chosen.build.parts[index];
                const bool terminating = assigned.termination && part.role == *assigned.termination;
                for (std::size_t slot = 0; slot < part.resistor.part_count(); ++slot) {
                    const matching::Piece& piece = pieces[first[index] + slot];
                    const standard::StockRow* row = piece.row ? &stock.rows[*piece.row] : nullptr;
                    items.rows.push_back(
                        {role_name(part.role, build, assigned.termination).column,
                         terminating ? formats::Cell{}
                                     : formats::Cell{std::int64_t{part.role.place}},
                         join_name(part.resistor.join), part.resistor.part(slot),
                         row != nullptr && !row->label.empty()
                             ? formats::Cell{std::string_view(row->label)}
                             : formats::Cell{},
                         row != nullptr ? formats::Cell{static_cast<std::int64_t>(row->line)}
                                        : formats::Cell{},
                         piece.measured ? formats::Cell{piece.ohms} : formats::Cell{}});
                }
            }
            document.items.push_back(std::move(items));
        }
    }
    return document;
}

void append_assignment_summary(std::vector<formats::Field>& summary,
                               const StockAssignment& assigned, int channels) {
    summary.push_back(
        {"mismatch_measured_worst_db",
         channels > 1 ? formats::Cell{assigned.figures.mismatch_worst_db} : formats::Cell{}});
    summary.push_back({"error_measured_worst_db", assigned.figures.error_worst_db});
}

}  // namespace attenuator::command_design
