/*
 * Turns a choice of obtainable resistor values, and the figures computed from it, into report
 * text, table columns and named fields. choose_standard_values runs the topology's search and
 * yields the BuildFigures that the writers read. put_standard_section writes the rotary builds'
 * report part from start to end by calling the smaller put_ functions, while the append_ functions
 * extend rows, tables and field lists their caller has begun. Rows go by index,
 * figures.positions[i] being row i, and a position's own number finds its parts in the build.
 * Whether the values come from a series or a stock is read from values.series(), which is empty
 * for a stock.
 */
#include "command_design/standard_section.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "command_design/section_values.h"
#include "command_design/wiring_section.h"
#include "formats/number_text.h"
#include "report/text_grid.h"
#include "report/wrapped_text.h"
#include "standard/resistor_marking.h"
#include "standard/series.h"
#include "topology/topologies.h"

namespace attenuator::command_design {
namespace {

using model::Arm;
using model::Resistor;
using standard::BuildFigures;
using standard::PositionFigures;

// A flagged value's ideal lay outside the series' range.
constexpr std::string_view OUT_OF_RANGE_MARK = "!";

// Applies the same test as marking(), so the footnote appears just when some part of the build
// qualifies for the mark.
bool any_out_of_range(const model::Build& build) {
    for (const model::Part& part : build.parts) {
        if (standard::ideal_out_of_range(part)) {
            return true;
        }
    }
    return false;
}

// Serves the worst errors in dB and in percent alike; the input errors in the table take
// PERCENT_DECIMALS instead.
constexpr int WORST_DECIMALS = 3;

// An error shown with its sign; one that rounds to nothing at decimals shows as +0, not as a
// negative zero that reads like a real deviation.
double shown_error(double error, int decimals) {
    // The threshold is half a unit of the last shown digit. At 3 decimals that is 0.0005: -0.0004
    // becomes 0.0 and prints as +0.000, while -0.0006 is kept and prints as -0.001.
    return std::fabs(error) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : error;
}

// format takes the worst error's text (%s) and where it is (%s): "position 3", "code 31",
// or "the mute position".
std::string worst_line(std::string_view format, const standard::WorstError& worst,
                       const BuildFigures& figures, const Numbering& numbering) {
    const std::string error = error_text(worst.error, WORST_DECIMALS);
    // WorstError counts positions from 1 whatever the numbering shown, so position must be at
    // least 1. A worst position of 3 gives index 2, which reads "position 3" with POSITIONS and
    // "code 2" with CODES.
    const auto index = static_cast<std::size_t>(worst.position - 1);
    const PositionFigures& position = figures.positions[index];
    const std::string where = numbering.place_text(index, position.mute, position.unbuildable);
    return formatted_text(format, {std::string_view(error), std::string_view(where)});
}

// Which of the position's ideal values lay outside the series' range, by their column
// names: empty, or one or two of "r1" (a series part of its own), "d_r1" (a link of the
// string) and "r2".
formats::Cell out_of_range_names(const model::Part* series, bool link, const model::Part* shunt) {
    // The row is picked by the series part and the column by the shunt: an out-of-range string
    // link together with an out-of-range shunt gives NAMES[2][1], "d_r1 r2".
    static constexpr std::string_view NAMES[3][2] = {
        {"", "r2"}, {"r1", "r1 r2"}, {"d_r1", "d_r1 r2"}};
    const std::size_t series_name = flagged(series) ? (link ? 2 : 1) : 0;
    const std::string_view names = NAMES[series_name][flagged(shunt)];
    // Nothing flagged gives an empty cell, not a text of no length.
    if (names.empty()) {
        return {};
    }
    return names;
}

}  // namespace

// A null part counts as not flagged, so the result of model::find_part can be passed on without a
// check.
bool flagged(const model::Part* part) {
    return part != nullptr && standard::ideal_out_of_range(*part);
}

// The mark is attached to the value itself, so a reader meets it wherever the value is shown;
// put_out_of_range_note explains it. A missing part reads "none", and a caller that wants another
// word must test for null first.
std::string marking(const model::Part* part) {
    if (part == nullptr) {
        return "none";
    }
    return standard::resistor_marking(part->resistor) +
           (standard::ideal_out_of_range(*part) ? std::string(OUT_OF_RANGE_MARK) : "");
}

// Like the other notes, it begins with a line break and leaves its last line open, so notes can
// follow one another below a table and whatever is written next must end the line. position is the
// number shown to the user, not an index.
void put_mute_note(TextSink& sink, topology::BuildKind build, int position) {
    put_formatted(
        sink,
        build == topology::BuildKind::string
            ? "\nPosition %d mutes: the string's last resistor ends on its contact, and its "
              "shunt\ncontact is wired to ground (the string's contact is not: that would load "
              "every\nother position)"
            : "\nPosition %d mutes: its R1 from the input, and its shunt contact wired to "
              "ground",
        {ReportArg::whole(position)});
}

// The mark printed here is the one Numbering::row_text puts after a row's number. The caller works
// out any from the same positions the table shows, so mark and note appear together.
void put_unbuildable_note(TextSink& sink, bool any) {
    if (any) {
        put_formatted(sink,
                      "\n%s unbuildable: at this loss the wiper load is below what the shunt arm "
                      "has to\nmake, so R2 would be negative; the position is built without R2",
                      {UNBUILDABLE_MARK});
    }
}

// Rounding to zero and formatting must use the same decimals, or a negative zero could still show.
// With 3 decimals the format is "%+.3f", so 0.01234 reads "+0.012".
std::string error_text(double error, int decimals) {
    return formatted_text(fixed_format(decimals, true), {shown_error(error, decimals)});
}

// Adds seven texts whether or not the position mutes, in the order of FIGURE_HEADINGS; a change to
// one needs the same change to the other.
void append_figure_texts(std::vector<std::string>& row, const PositionFigures& position) {
    if (position.mute) {
        // The mute word stands in the attenuation's place and a blank in its error's, which keeps
        // the later columns in line.
        row.insert(row.end(), {std::string(MUTE_TEXT), ""});
    } else {
        row.push_back(decibels_text(position.attenuation_db));
        row.push_back(error_text(position.attenuation_error_db, DB_DECIMALS));
    }
    row.push_back(position.step_db ? decibels_text(*position.step_db) : "");
    row.push_back(position.step_error_db ? error_text(*position.step_error_db, DB_DECIMALS) : "");
    row.push_back(standard::resistor_marking(position.input_resistance));
    row.push_back(error_text(position.input_error_percent, PERCENT_DECIMALS));
    row.push_back(standard::resistor_marking(position.output_resistance));
}

// The counterpart of append_figure_texts for tables: seven cells in the order of FIGURE_COLUMNS,
// with the numbers unrounded. A tiny negative error therefore keeps its value here, though the
// report shows it as zero.
void append_figure_cells(std::vector<formats::Cell>& row, const PositionFigures& position) {
    if (position.mute) {
        row.insert(row.end(), 2, formats::Cell{});
    } else {
        row.push_back(position.attenuation_db);
        row.push_back(position.attenuation_error_db);
    }
    row.push_back(optional_cell(position.step_db));
    row.push_back(optional_cell(position.step_error_db));
    row.push_back(position.input_resistance);
    row.push_back(position.input_error_percent);
    row.push_back(position.output_resistance);
}

formats::Cell value_cell(const model::Part* part) {
    return part != nullptr ? formats::Cell{part->resistor.value} : formats::Cell{};
}

// Adds three cells in every case: first value, second value, join. A single 100 ohm resistor gives
// 100 and two empty cells; 100 and 220 ohm in series give 100, 220, "series"; no part gives three
// empty cells.
void append_parts(std::vector<formats::Cell>& row, const model::Part* part) {
    if (part == nullptr) {
        row.insert(row.end(), {formats::Cell{}, formats::Cell{}, formats::Cell{}});
        return;
    }
    const Resistor& resistor = part->resistor;
    if (resistor.join == model::Join::single) {
        row.insert(row.end(), {resistor.value, formats::Cell{}, formats::Cell{}});
        return;
    }
    row.insert(row.end(), {resistor.first, resistor.second, join_name(resistor.join)});
}

std::string_view join_name(model::Join join) {
    switch (join) {
        case model::Join::series:
            return "series";
        case model::Join::parallel:
            return "parallel";
        // Shares the return below the switch, so the function also returns a name for a value
        // outside the enumerators.
        case model::Join::single:
            break;
    }
    return "single";
}

standard::BuildFigures choose_standard_values(const DesignRequest& request,
                                              const model::IdealDesign& design) {
    const topology::Topology& topology = topology::topology_of(request.build);
    const standard::ChoiceRule rule = choice_rule(request);
    // The request must name a source of values: value() is called here without a check.
    const standard::ValueSet values = choice_values(request).value();
    // The search and the figures below get the same values, combine setting and rule, so the
    // figures describe the choice under the terms it was made on.
    topology::StandardChoice choice =
        topology.standard_values(design, values, request.combine, rule);
    standard::BuildFigures figures =
        standard::figures_of(design, values, request.combine, rule, std::move(choice.build));
    // figures_of is not told how the search ended, so that is copied over here for the heading and
    // the summary. Only choice.build was moved from above, so choice.search still holds its value.
    figures.search = choice.search;
    return figures;
}

// A null pointer means that no values were chosen. The words are in lower case because the heading
// capitalises the one it uses.
std::string_view values_kind(const standard::BuildFigures* chosen) {
    if (chosen == nullptr) {
        return "ideal";
    }
    return chosen->values.series() ? "standard" : "stock";
}

void put_standard_heading(TextSink& sink, const BuildFigures& figures, topology::BuildKind build) {
    const topology::Topology& topology = topology::topology_of(build);
    const std::optional<standard::Series> series = figures.values.series();
    const std::string values =
        series ? std::string(standard::series_name(*series)) + " series"
               : counted_text(static_cast<std::int64_t>(figures.values.values().size()), "value") +
                     " on hand";
    // The view of the capitalised temporary is valid only until this call ends, which is long
    // enough for the formatting; it must not be stored in a view beforehand.
    put_formatted(sink, "%s values: %s, %s build%s\n",
                  {std::string_view(capitalised(values_kind(&figures))), std::string_view(values),
                   topology.name, figures.combine ? ", pairs where they earn their place" : ""});
    // The slack is the user's, with as many figures as it takes.
    const std::string slack = formats::shortest_text(figures.rule.slack_db);
    const int window = figures.rule.window;
    // The window text takes a number, a noun and a plural ending: a window of 1 gets no ending,
    // any other number gets "s".
    const std::string rule =
        "Rule: " + formatted_text(topology.rule_text, {std::string_view(slack)}) + "; window: " +
        formatted_text(topology.window_text, {ReportArg::whole(window), series ? "series" : "stock",
                                              window == 1 ? "" : "s"});
    sink.put(wrapped_text(rule));
    sink.put("\n");
    // An exact search needs no remark. Each other outcome says why a bounded search was used
    // instead and, where the user can change that, how.
    switch (figures.search) {
        case standard::Search::exact:
            break;
        case standard::Search::beyond_work:
            sink.put(
                "Search: the best a bounded search finds; the design is beyond what the exact\n"
                "search takes (a narrower window or a smaller source load brings it in)\n");
            break;
        case standard::Search::fractional_values:
            sink.put(
                "Search: the best a bounded search finds; a value of the stock is no whole\n"
                "number of hundredths of an ohm, which the exact search counts in\n");
            break;
        case standard::Search::outside_window:
            sink.put(
                "Search: no string of the values keeps every R1 within the window; the best\n"
                "a bounded search finds, beyond it (a wider window may bring one in)\n");
            break;
    }
    // The count compares pairs with parts of the build, a pair being one part: with 24 parts of
    // which 5 are pairs it reads "5 of 24".
    if (figures.combine) {
        sink.put(wrapped_text(formatted_text(
            "Pairs: only where no single value comes within %s dB or one lowers the\ninput "
            "error by more than %s %%; %d of %d resistors are pairs",
            {std::string_view(slack),
             std::string_view(formats::shortest_text(standard::PAIR_MARGIN_PERCENT)),
             ReportArg::whole(figures.pairs),
             ReportArg::whole(static_cast<std::int64_t>(figures.build.parts.size()))})));
        sink.put("\n");
    }
}

void put_out_of_range_note(TextSink& sink, const model::Build& build) {
    // The range is spelled out in the text, so the assertion stops the build if either limit
    // changes before the wording does.
    if (any_out_of_range(build)) {
        // The footnote states the series' range in figures.
        static_assert(standard::LOWEST_VALUE == 1.0 && standard::HIGHEST_VALUE == 10e6);
        put_formatted(sink,
                      "\n%s the ideal value lies outside the series' range of 1 to 10M: the "
                      "value at\nits nearer end is used",
                      {OUT_OF_RANGE_MARK});
    }
}

// figures must hold at least one position, since each line looks up the place of its error there.
// The last line is left open for the caller to end.
void put_worst_errors(TextSink& sink, const BuildFigures& figures, const Numbering& numbering) {
    sink.put("\n\n");
    sink.put(worst_line("Worst attenuation error = %s dB at %s", figures.worst_attenuation_db,
                        figures, numbering));
    // Without a worst step there is no line at all, whereas append_standard_summary keeps the
    // field with an empty value.
    if (figures.worst_step_db) {
        sink.put(worst_line("\nWorst step error        = %s dB at %s", *figures.worst_step_db,
                            figures, numbering));
    }
    sink.put(worst_line("\nWorst input error       = %s %% at %s", figures.worst_input_percent,
                        figures, numbering));
}

void put_figure_table(TextSink& sink, const BuildFigures& figures, const Numbering& numbering) {
    const bool string = figures.build.tapped_chain;
    using Align = TextGrid::Align;
    std::vector<std::string> headings{std::string(numbering.heading)};
    if (string) {
        headings.push_back("R1");
    }
    headings.insert(headings.end(), FIGURE_HEADINGS.begin(), FIGURE_HEADINGS.end());
    // The grid needs one alignment per column, so the headings are counted here, before the next
    // line moves them away.
    TextGrid grid(std::vector<Align>(headings.size(), Align::right));
    grid.add_row(std::move(headings));
    for (std::size_t index = 0; index < figures.positions.size(); ++index) {
        const PositionFigures& position = figures.positions[index];
        std::vector<std::string> row{
            numbering.row_text(index, position.mute, position.unbuildable)};
        // Must use the same condition as the R1 heading above, or the row and the headings would
        // differ in length.
        if (string) {
            row.push_back(standard::resistor_marking(position.real_r1));
        }
        append_figure_texts(row, position);
        grid.add_row(std::move(row));
    }
    grid.put(sink);
    if (string) {
        sink.put(
            "\nR1: the string's resistance from the input to the position's contact, the "
            "sum\nof the d-R1 above it; no part of its own");
    }
}

// Only for the rotary builds: it numbers rows with POSITIONS and writes the switch's wiring. Each
// note stands directly below the table whose marks or rows it explains, ahead of the line breaks
// that close the block.
void put_standard_section(TextSink& sink, const BuildFigures& figures, topology::BuildKind build,
                          const PartsList& parts) {
    put_standard_heading(sink, figures, build);
    const model::Build& chosen = figures.build;
    const bool string = chosen.tapped_chain;
    // What to solder first: how the switch is wired, then each resistor (which may be a
    // pair) where it goes; the string build has its string resistors d-R1 between the
    // contacts in place of R1.
    sink.put("\n");
    put_rotary_wiring(sink, build, parts.channels);
    using Align = TextGrid::Align;
    TextGrid resistors({Align::right, Align::left, Align::left});
    resistors.add_row({std::string(POSITIONS.heading),
                       std::string(topology::topology_of(build).series_heading),
                       std::string(SHUNT_WIRING_HEADING)});
    for (std::size_t index = 0; index < figures.positions.size(); ++index) {
        const PositionFigures& position = figures.positions[index];
        const int n = position.position;
        // A position without a series part of its own has the wiper at the input.
        const model::Part* series = model::find_part(chosen, {n, Arm::series});
        // In the string build a missing link is left blank, because a position's R1 is a stretch
        // of the string and not a wire of its own.
        const std::string no_series = string ? "" : "wire";
        // A mute position's shunt is the wire that ties the output to ground.
        resistors.add_row(
            {POSITIONS.row_text(index, false, position.unbuildable),
             series != nullptr ? marking(series) : no_series,
             position.mute ? "wire" : marking(model::find_part(chosen, {n, Arm::shunt}))});
    }
    resistors.put(sink);
    put_out_of_range_note(sink, chosen);
    sink.put("\n");
    put_figure_table(sink, figures, POSITIONS);
    put_unbuildable_note(sink,
                         std::ranges::any_of(figures.positions, &PositionFigures::unbuildable));
    // A mute position is the last one, so only back() is looked at, and only once the list is
    // known not to be empty.
    if (!figures.positions.empty() && figures.positions.back().mute) {
        put_mute_note(sink, build, figures.positions.back().position);
    }
    put_worst_errors(sink, figures, POSITIONS);
    sink.put("\n\n");
    put_parts_list(sink, parts);
    sink.put("\n");
    put_stock_places(sink, parts);
}

// table must already have a row for each position, in the same order. Headings and cells are added
// in two separate passes, so a column added, dropped or moved in one must be treated alike in the
// other.
void append_standard_columns(formats::Table& table, const BuildFigures& figures) {
    table.columns.insert(table.columns.end(),
                         {"r1_chosen_ohm", "r2_chosen_ohm", "d_r1_chosen_ohm"});
    table.columns.insert(table.columns.end(), FIGURE_COLUMNS.begin(), FIGURE_COLUMNS.end());
    if (figures.combine) {
        table.columns.insert(
            table.columns.end(),
            {"r1_first_ohm", "r1_second_ohm", "r1_joined", "r2_first_ohm", "r2_second_ohm",
             "r2_joined", "d_r1_first_ohm", "d_r1_second_ohm", "d_r1_joined"});
    }
    table.columns.push_back("out_of_range");
    const model::Build& chosen = figures.build;
    const bool string = chosen.tapped_chain;
    for (std::size_t i = 0; i < figures.positions.size(); ++i) {
        const PositionFigures& position = figures.positions[i];
        const model::Part* series = model::find_part(chosen, {position.position, Arm::series});
        const model::Part* shunt = model::find_part(chosen, {position.position, Arm::shunt});
        std::vector<formats::Cell>& row = table.rows[i];
        // In the string build this is the resistance from the input to the contact, a sum of
        // links, so it comes from the figures and not from a part.
        row.push_back(position.real_r1);
        // A mute position is shunted by a wire, hence 0 ohm; an empty cell is left for a position
        // that has no shunt part.
        row.push_back(position.mute ? formats::Cell{0.0} : value_cell(shunt));
        row.push_back(string ? value_cell(series) : formats::Cell{});
        append_figure_cells(row, position);
        if (figures.combine) {
            // The same series part fills either the r1 or the d_r1 columns. The other group still
            // gets three empty cells, so a row always gains the nine cells its headings announce.
            append_parts(row, string ? nullptr : series);
            append_parts(row, shunt);
            append_parts(row, string ? series : nullptr);
        }
        row.push_back(out_of_range_names(series, string, shunt));
    }
}

void append_rule_parameters(std::vector<formats::Field>& parameters, const BuildFigures& figures,
                            const PartsList& parts) {
    parameters.push_back({"slack_db", figures.rule.slack_db});
    parameters.push_back({"window", std::int64_t{figures.rule.window}});
    parameters.push_back({"channels", std::int64_t{parts.channels}});
    parameters.push_back({"level_v", parts.level_v});
    // Written only where a stock was given: true if the values were chosen from the stock alone,
    // false if they came from a series and the stock merely supplies pieces.
    if (parts.with_stock) {
        parameters.push_back({"stock_only", formats::Flag{!figures.values.series()}});
    }
}

// Empty when the values come from a stock, which belongs to no series.
formats::Cell series_cell(const BuildFigures& figures) {
    if (const std::optional<standard::Series> series = figures.values.series()) {
        return standard::series_name(*series);
    }
    return {};
}

void append_standard_summary(std::vector<formats::Field>& summary, const BuildFigures& figures) {
    summary.push_back({"attenuation_error_worst_db", figures.worst_attenuation_db.error});
    summary.push_back({"step_error_worst_db",
                       optional_cell(figures.worst_step_db, &standard::WorstError::error)});
    summary.push_back({"input_error_worst_pct", figures.worst_input_percent.error});
    summary.push_back({"pairs_used", std::int64_t{figures.pairs}});
    // The three outcomes other than exact are reported as one word; which of them it was appears
    // only in the report's heading.
    summary.push_back(
        {"search",
         std::string_view(figures.search == standard::Search::exact ? "exact" : "bounded")});
}

// Without a stock both fields are left out altogether, not written as empty, so a reader of the
// summary must allow for their absence.
void append_stock_summary(std::vector<formats::Field>& summary, const PartsList& parts) {
    if (!parts.with_stock) {
        return;
    }
    summary.push_back({"pieces_in_stock", pieces_in_stock(parts)});
    summary.push_back({"pieces_to_buy", pieces_to_buy(parts)});
}

}  // namespace attenuator::command_design
