#include "command_design/standard_section.h"

#include <cmath>
#include <string>

#include "command_design/section_values.h"
#include "report/text_grid.h"
#include "standard/ladder_build.h"
#include "standard/resistor_marking.h"
#include "standard/series.h"
#include "standard/string_build.h"

namespace attenuator::command_design {
namespace {

using standard::BuildFigures;
using standard::BuildKind;
using standard::Join;
using standard::PositionFigures;
using standard::Resistor;

// A flagged value's ideal lay outside the series' range.
constexpr std::string_view OUT_OF_RANGE_MARK = "!";

std::string marking(const Resistor& resistor) {
    switch (resistor.join) {
        case Join::series:
            return standard::resistor_marking(resistor.first) + " + " +
                   standard::resistor_marking(resistor.second);
        case Join::parallel:
            return standard::resistor_marking(resistor.first) + " \u2225 " +
                   standard::resistor_marking(resistor.second);
        case Join::none:
            break;
    }
    return resistor.value == 0.0 ? "wire" : standard::resistor_marking(resistor.value);
}

std::string marking(const std::optional<Resistor>& resistor, bool out_of_range) {
    if (!resistor) {
        return "none";
    }
    return marking(*resistor) + (out_of_range ? std::string(OUT_OF_RANGE_MARK) : "");
}

bool any_out_of_range(const BuildFigures& build) {
    for (const PositionFigures& position : build.positions) {
        if (position.r1_out_of_range || position.string_resistor_out_of_range ||
            position.r2_out_of_range) {
            return true;
        }
    }
    return false;
}

// The decimals of the input error in the table, and of every worst error (in dB and in %).
constexpr int PERCENT_DECIMALS = 2;
constexpr int WORST_DECIMALS = 3;

// An error shown with its sign; one that rounds to nothing at decimals shows as +0, not as a
// negative zero that reads like a real deviation.
double shown_error(double error, int decimals) {
    return std::fabs(error) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : error;
}

std::string error_text(double error, int decimals) {
    return formatted_text(fixed_format(decimals, true), {shown_error(error, decimals)});
}

// format takes the worst error's text (%s) and its position (%d).
std::string worst_line(std::string_view format, const standard::WorstError& worst) {
    const std::string error = error_text(worst.error, WORST_DECIMALS);
    return formatted_text(format,
                          {std::string_view(error), static_cast<std::int16_t>(worst.position)});
}

// The parts of a resistor for the combine columns: first, second, joined.
void append_parts(std::vector<formats::Cell>& row, const std::optional<Resistor>& resistor) {
    if (!resistor || resistor->value == 0.0) {
        row.insert(row.end(), {formats::Cell{}, formats::Cell{}, formats::Cell{}});
        return;
    }
    if (resistor->join == Join::none) {
        row.insert(row.end(), {resistor->value, formats::Cell{}, formats::Cell{}});
        return;
    }
    row.insert(row.end(),
               {resistor->first, resistor->second,
                std::string_view(resistor->join == Join::series ? "series" : "parallel")});
}

// Which of the position's ideal values lay outside the series' range, by their column
// names: empty, or one to three of "r1", "d_r1" and "r2".
formats::Cell out_of_range_names(const PositionFigures& position) {
    static constexpr std::string_view NAMES[2][2][2] = {
        {{"", "r2"}, {"d_r1", "d_r1 r2"}}, {{"r1", "r1 r2"}, {"r1 d_r1", "r1 d_r1 r2"}}};
    const std::string_view names =
        NAMES[position.r1_out_of_range][position.string_resistor_out_of_range]
             [position.r2_out_of_range];
    if (names.empty()) {
        return {};
    }
    return names;
}

}  // namespace

standard::BuildFigures choose_standard_values(const DesignRequest& request,
                                              const IdealDesign& ideal) {
    standard::IdealDesign design;
    design.source = request.source_ohm;
    design.load = request.load_ohm;
    design.step_db = request.db_per_step;
    for (const Position& position : ideal.positions) {
        design.positions.push_back(
            {position.r1_ohm, position.r2_ohm, position.string_ohm.value_or(0.0)});
    }
    if (request.build == standard::BuildKind::string) {
        return standard::string_build(design, *request.series, request.combine);
    }
    return standard::ladder_build(design, *request.series, request.combine);
}

void put_standard_section(TextSink& sink, const BuildFigures& build,
                          const std::vector<standard::OrderLine>& parts, int channels) {
    put_formatted(sink, "Standard values: %s series, %s build%s\n",
                  {standard::series_name(build.series), standard::build_name(build.kind),
                   build.pairs ? ", pairs where they come closer" : ""});
    const bool string = build.kind == BuildKind::string;
    // The resistor columns (which may hold a pair) on the left, the figures on the right;
    // the string build has its string resistor d-R1 before the R1 it sums to.
    using Align = TextGrid::Align;
    std::vector<Align> alignments{Align::right, Align::left, Align::left};
    std::vector<std::string> headings{"Pos"};
    if (string) {
        alignments.push_back(Align::left);
        headings.push_back("d-R1");
    }
    alignments.insert(alignments.end(), 7, Align::right);
    headings.insert(headings.end(), {"R1", "R2", "Att.(dB)", "Error(dB)", "Step(dB)", "Error(dB)",
                                     "Input", "Error(%)", "Output"});
    TextGrid grid(std::move(alignments));
    grid.add_row(std::move(headings));
    for (const PositionFigures& position : build.positions) {
        std::vector<std::string> row;
        row.push_back(formatted_text("%d", {static_cast<std::int16_t>(position.position)}));
        if (string) {
            row.push_back(position.position == 1 ? std::string()
                                                 : marking(position.string_resistor,
                                                           position.string_resistor_out_of_range));
            row.push_back(position.position == 1 ? "wire"
                                                 : standard::resistor_marking(position.real_r1));
        } else {
            row.push_back(position.position == 1 ? "wire"
                                                 : marking(position.r1, position.r1_out_of_range));
        }
        row.push_back(marking(position.r2, position.r2_out_of_range));
        row.push_back(decibels_text(position.attenuation_db));
        row.push_back(error_text(position.attenuation_error_db, DB_DECIMALS));
        row.push_back(position.step_db ? decibels_text(*position.step_db) : "");
        row.push_back(position.step_error_db ? error_text(*position.step_error_db, DB_DECIMALS)
                                             : "");
        row.push_back(standard::resistor_marking(position.input_resistance));
        row.push_back(error_text(position.input_error_percent, PERCENT_DECIMALS));
        row.push_back(standard::resistor_marking(position.output_resistance));
        grid.add_row(std::move(row));
    }
    grid.put(sink);
    if (any_out_of_range(build)) {
        // The footnote states the series' range in figures.
        static_assert(standard::LOWEST_VALUE == 1.0 && standard::HIGHEST_VALUE == 10e6);
        put_formatted(sink,
                      "\n%s the ideal value lies outside the series' range of 1 to 10M: the value "
                      "at its nearer end is used",
                      {OUT_OF_RANGE_MARK});
    }
    sink.put("\n\n");
    sink.put(
        worst_line("Worst attenuation error = %s dB at position %d", build.worst_attenuation_db));
    if (build.worst_step_db) {
        sink.put(
            worst_line("\nWorst step error        = %s dB at position %d", *build.worst_step_db));
    }
    sink.put(
        worst_line("\nWorst input error       = %s %% at position %d", build.worst_input_percent));
    const std::string channel_text =
        channels == 1 ? std::string("1 channel")
                      : formatted_text("%d channels", {ReportArg::whole(channels)});
    put_formatted(sink, "\n\nParts list, %s:", {std::string_view(channel_text)});
    TextGrid list({Align::right, Align::right});
    list.add_row({"Value", "Quantity"});
    for (const standard::OrderLine& line : parts) {
        list.add_row({standard::resistor_marking(line.value),
                      formatted_text("%d", {ReportArg::whole(line.quantity)})});
    }
    list.put(sink);
    sink.put("\n");
}

void append_standard_columns(formats::Table& table, const BuildFigures& build) {
    table.columns.insert(table.columns.end(),
                         {"r1_chosen_ohm", "r2_chosen_ohm", "d_r1_chosen_ohm",
                          "attenuation_real_db", "attenuation_error_db", "step_real_db",
                          "step_error_db", "input_real_ohm", "input_error_pct", "output_real_ohm"});
    if (build.pairs) {
        table.columns.insert(
            table.columns.end(),
            {"r1_first_ohm", "r1_second_ohm", "r1_joined", "r2_first_ohm", "r2_second_ohm",
             "r2_joined", "d_r1_first_ohm", "d_r1_second_ohm", "d_r1_joined"});
    }
    table.columns.push_back("out_of_range");
    const bool string = build.kind == BuildKind::string;
    for (std::size_t i = 0; i < build.positions.size(); ++i) {
        const PositionFigures& position = build.positions[i];
        std::vector<formats::Cell>& row = table.rows[i];
        row.push_back(position.real_r1);
        row.push_back(optional_cell(position.r2, &Resistor::value));
        row.push_back(string ? optional_cell(position.string_resistor, &Resistor::value)
                             : formats::Cell{});
        row.push_back(position.attenuation_db);
        row.push_back(position.attenuation_error_db);
        row.push_back(optional_cell(position.step_db));
        row.push_back(optional_cell(position.step_error_db));
        row.push_back(position.input_resistance);
        row.push_back(position.input_error_percent);
        row.push_back(position.output_resistance);
        if (build.pairs) {
            append_parts(row, string ? std::nullopt : position.r1);
            append_parts(row, position.r2);
            append_parts(row, string ? position.string_resistor : std::nullopt);
        }
        row.push_back(out_of_range_names(position));
    }
}

formats::Table parts_table(const std::vector<standard::OrderLine>& parts) {
    formats::Table table;
    table.columns = {"value_ohm", "quantity"};
    for (const standard::OrderLine& line : parts) {
        table.rows.push_back({line.value, std::int64_t{line.quantity}});
    }
    return table;
}

void append_standard_summary(std::vector<formats::Field>& summary, const BuildFigures& build) {
    summary.push_back({"attenuation_error_worst_db", build.worst_attenuation_db.error});
    summary.push_back(
        {"step_error_worst_db", optional_cell(build.worst_step_db, &standard::WorstError::error)});
    summary.push_back({"input_error_worst_pct", build.worst_input_percent.error});
}

}  // namespace attenuator::command_design
