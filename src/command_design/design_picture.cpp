/*
 * Draws a design as three panels over one shared axis: attenuation, step error and input
 * resistance. The rotary and the relay chart differ in heading, numbering and axis title; each
 * gathers these with its design, chosen values and tolerance in a PictureSource, from which
 * chart_of fills the panels. Positions, chosen figures and tolerance results are read by the same
 * index, so each must have an entry for every position, the mute one included. Within a panel the
 * series go in as bands, then line, then points.
 */
#include "command_design/design_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_design/section_values.h"
#include "formats/number_text.h"
#include "report/report_lines.h"
#include "report/wrapped_text.h"
#include "standard/resistor_marking.h"
#include "topology/topologies.h"

namespace attenuator::command_design {
namespace {

// The heading's lines, the bold one and the plain ones, in characters: about the width of
// the picture at their sizes.
constexpr std::size_t TITLE_WIDTH = 70;
constexpr std::size_t SUBTITLE_WIDTH = 104;

// The least range of each value axis: a flat law, error or input still reads as flat.
constexpr double ATTENUATION_SPAN_DB = 1.0;
constexpr double STEP_ERROR_SPAN_DB = 0.01;
// For a 10 kOhm source the input axis therefore covers at least 200 ohm.
constexpr double INPUT_SPAN_SHARE = 0.02;  // of the source load

// What a picture shows of a build's places, whichever build they come from.
struct PictureSource {
    // The first three members refer to the caller's outcome and copy nothing, so a PictureSource
    // must not outlive it; here it exists only for the call of chart_of.
    const model::IdealDesign& design;
    const std::optional<standard::BuildFigures>& chosen;
    const std::optional<ToleranceAnalysis>& tolerance;
    Numbering numbering;
    std::string_view axis_title;
    std::string title;
    std::vector<std::string> title_lines;
};

// Wraps the paragraph to width and cuts it at the line breaks. Empty lines are dropped, so a break
// at the end of the wrapped text adds no line.
std::vector<std::string> lines_of(const std::string& paragraph, std::size_t width) {
    const std::string wrapped = wrapped_text(paragraph, width);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Without a further break, find gives npos, which min turns into the size; start then passes
    // the size and the loop ends. For two lines "ab" and "cd" the size is 5 and start runs 0, 3,
    // 6.
    while (start <= wrapped.size()) {
        const std::size_t end = std::min(wrapped.find('\n', start), wrapped.size());
        if (end > start) {
            lines.push_back(wrapped.substr(start, end - start));
        }
        start = end + 1;
    }
    return lines;
}

// The values chosen from, "E24 values" or "stock values"; empty without a choice.
std::string values_label(const std::optional<standard::BuildFigures>& chosen) {
    if (!chosen) {
        return "";
    }
    // A value set has no series when it was made from the stock, the other source that
    // choice_values knows.
    const std::optional<standard::Series> series = chosen->values.series();
    return std::string(series ? standard::series_name(*series) : "stock") + " values";
}

// The loads, the values chosen and the tolerance, as the line below the title has them.
std::string subtitle(const DesignRequest& request,
                     const std::optional<standard::BuildFigures>& chosen) {
    std::string text = "Source load ";
    text.append(standard::resistance_code(request.source_ohm))
        .append(", wiper load ")
        .append(standard::resistance_code(request.load_ohm));
    if (const std::string values = values_label(chosen); !values.empty()) {
        text.append("; ").append(values);
        // Pairs are mentioned only behind the chosen values, since combining has no meaning
        // without a choice.
        if (request.combine) {
            text.append(", pairs where they come closer");
        }
    }
    if (request.tolerance_pct) {
        text.append("; +-")
            .append(formats::shortest_text(*request.tolerance_pct))
            .append(" % tolerance, seed ")
            .append(std::to_string(request.seed));
    }
    return text;
}

// Builds the three panels for either kind of build. The design must have at least one position,
// because the last one is read at once, and a mute position may only stand at the end.
formats::Chart chart_of(const DesignRequest& request, const PictureSource& source) {
    const std::vector<model::IdealPosition>& positions = source.design.positions;
    const bool mute = positions.back().mute;
    const std::size_t numbered = positions.size() - (mute ? 1 : 0);
    formats::Chart chart;
    chart.title = source.title;
    chart.title_lines = source.title_lines;
    chart.subtitle_lines = lines_of(subtitle(request, source.chosen), SUBTITLE_WIDTH);
    chart.axis.title = source.axis_title;
    chart.axis.first = source.numbering.first;
    // With 24 positions, the last of them mute, numbered is 23: a numbering from 1 ends at 23, one
    // from 0 ends at 22. The mute position lies outside this range and gets the extra label.
    chart.axis.last = source.numbering.first + static_cast<int>(numbered) - 1;
    if (mute) {
        chart.axis.extra_label = MUTE_TEXT;
    }
    // The mute position stands behind the numbered ones, as the switch has it.
    const auto place = [&](std::size_t index) {
        // The index counts from 0 within positions, so with a numbering from 1 the index 4 stands
        // at 5.
        return positions[index].mute
                   ? formats::extra_place(chart.axis)
                   : static_cast<double>(source.numbering.first) + static_cast<double>(index);
    };

    const std::string ideal_label = "ideal values";
    const std::string chosen_label = values_label(source.chosen);
    std::string worst_label;
    std::string spread_label;
    if (source.tolerance) {
        worst_label =
            "worst case at +-" + formats::shortest_text(source.tolerance->tolerance_pct) + " %";
        spread_label = "99 % of " + std::to_string(source.tolerance->trials) + " builds";
    }

    // The 0 before the span is the unit's power of ten: decibels are shown as they are, while the
    // input panel below may use 3 or 6.
    formats::ChartPanel attenuation{"attenuation", "Attenuation", "dB", 0, ATTENUATION_SPAN_DB, {}};
    formats::ChartPanel step_error{"step-error", "Step error", "dB", 0, STEP_ERROR_SPAN_DB, {}};
    // The input's unit by the source load: the input stays near it.
    const int input_exponent = request.source_ohm >= 1e6 ? 6 : request.source_ohm >= 1e3 ? 3 : 0;
    // A 600 ohm source keeps ohm with exponent 0, and a 10 kOhm source gets kOhm with exponent 3.
    // The span and the points are handed over in ohms all the same, with the exponent beside them
    // for the scaling.
    formats::ChartPanel input{"input-resistance",
                              "Input resistance",
                              input_exponent == 6   ? "MOhm"
                              : input_exponent == 3 ? "kOhm"
                                                    : "ohm",
                              input_exponent,
                              request.source_ohm * INPUT_SPAN_SHARE,
                              {}};

    // The bands cover attenuation and input resistance; the step error panel gets none.
    if (source.tolerance) {
        formats::ChartSeries worst{formats::Mark::outer_band, worst_label, {}, {}, {}};
        formats::ChartSeries spread{formats::Mark::inner_band, spread_label, {}, {}, {}};
        // Copied while still empty, so that the copies take over mark and label and then collect
        // points of their own. The ideal and the real series below do the same.
        formats::ChartSeries worst_input = worst;
        formats::ChartSeries spread_input = spread;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const tolerance::WorstCase& corners = source.tolerance->worst[i];
            const tolerance::PositionSpread& runs = source.tolerance->spread.positions[i];
            if (!positions[i].mute) {  // a mute position passes nothing
                worst.add(place(i), corners.attenuation_db.low, corners.attenuation_db.high);
                spread.add(place(i), runs.attenuation_db.low, runs.attenuation_db.high);
            }
            // The input resistance exists at a mute position too, so these two stand outside the
            // test.
            worst_input.add(place(i), corners.input_ohms.low, corners.input_ohms.high);
            spread_input.add(place(i), runs.input_ohms.low, runs.input_ohms.high);
        }
        attenuation.series.push_back(std::move(worst));
        attenuation.series.push_back(std::move(spread));
        input.series.push_back(std::move(worst_input));
        input.series.push_back(std::move(spread_input));
    }

    formats::ChartSeries ideal{formats::Mark::line, ideal_label, {}, {}, {}};
    formats::ChartSeries ideal_steps = ideal;
    formats::ChartSeries ideal_input = ideal;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (!positions[i].mute) {
            ideal.add(place(i), positions[i].attenuation_db);
            // A position without a step has no step error to show. At the others the ideal law is
            // the reference itself, so its error is 0 and the series marks the zero line.
            if (positions[i].step_db) {
                ideal_steps.add(place(i), 0.0);
            }
        }
        ideal_input.add(place(i), positions[i].input);
    }
    attenuation.series.push_back(std::move(ideal));
    step_error.series.push_back(std::move(ideal_steps));
    input.series.push_back(std::move(ideal_input));

    if (source.chosen) {
        formats::ChartSeries real{formats::Mark::points, chosen_label, {}, {}, {}};
        formats::ChartSeries real_steps = real;
        formats::ChartSeries real_input = real;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const standard::PositionFigures& figures = source.chosen->positions[i];
            if (!positions[i].mute) {
                real.add(place(i), figures.attenuation_db);
                // The step error is optional here as well; a position without one leaves a gap
                // among the points, not a false 0.
                if (figures.step_error_db) {
                    real_steps.add(place(i), *figures.step_error_db);
                }
            }
            real_input.add(place(i), figures.input_resistance);
        }
        attenuation.series.push_back(std::move(real));
        step_error.series.push_back(std::move(real_steps));
        input.series.push_back(std::move(real_input));
    }
    // The panels move into the chart last, once their series are complete; a series added to the
    // locals after this would not reach the picture.
    chart.panels = {std::move(attenuation), std::move(step_error), std::move(input)};
    return chart;
}

}  // namespace

formats::Chart design_chart(const DesignRequest& request, const DesignOutcome& outcome) {
    const model::IdealDesign& design = outcome.ladder.ideal;
    // The heading counts the numbered positions and names the mute one separately, so the
    // request's mute flag has to agree with the design's last position.
    const std::size_t numbered = design.positions.size() - (request.mute ? 1 : 0);
    std::string title = capitalised(topology::build_name(request.build)) + " attenuator: ";
    std::vector<std::string> title_lines;
    if (request.law) {
        title.append("the law (dB) ");
        // A long law goes on over lines, broken after a comma; the first entry follows the
        // words before it.
        std::vector<ListPiece> pieces;
        // Only this view is shortened in the loop; the text it looks at stays whole in the
        // request.
        std::string_view entries = request.law->text;
        // The last entry has no comma behind it: end becomes npos, the rest is taken whole, and
        // the loop stops after that pass. For 0,2,5 end is 1, 1 and npos, which gives three
        // pieces.
        for (std::size_t end = 0; end != std::string_view::npos;) {
            end = entries.find(',');
            const std::string entry(entries.substr(0, end));
            pieces.push_back({pieces.empty() ? "" : ",", pieces.empty() ? title + entry : entry});
            entries.remove_prefix(end == std::string_view::npos ? entries.size() : end + 1);
        }
        // The law's text joins the title only now, because the first piece was built from the
        // title without it. The full title and the broken lines thus say the same.
        title.append(request.law->text);
        title_lines = list_lines(std::move(pieces), TITLE_WIDTH);
    } else {
        title.append(counted_text(static_cast<std::int64_t>(numbered), "position"))
            .append(" in ")
            .append(formats::shortest_text(request.db_per_step))
            .append(" dB steps");
        if (request.mute) {
            title.append(", and a mute position");
        }
        // The lines are made from the title before it is moved into the source below.
        title_lines = lines_of(title, TITLE_WIDTH);
    }
    return chart_of(request, {design, outcome.chosen, outcome.tolerance, POSITIONS, "Position",
                              std::move(title), std::move(title_lines)});
}

formats::Chart relay_chart(const DesignRequest& request, const RelayOutcome& relay) {
    // The mute relay adds a position to the design that is not a code, so it is left out of the
    // count and named at the end of the title.
    const std::size_t codes = relay.design.positions.size() - (request.mute ? 1 : 0);
    std::string title = capitalised(topology::build_name(topology::BuildKind::relay)) +
                        " attenuator: " + counted_text(relay.stages, "stage");
    title.append(", ")
        .append(counted_text(static_cast<std::int64_t>(codes), "code"))
        .append(" in ")
        .append(formats::shortest_text(request.db_per_step))
        .append(" dB steps");
    if (request.mute) {
        title.append(", and a mute relay");
    }
    std::vector<std::string> title_lines = lines_of(title, TITLE_WIDTH);
    // The relay outcome has its own design, choice and tolerance; the ladder's members are not
    // used. The numbering and axis title here count codes in place of switch positions.
    return chart_of(request,
                    {relay.design, relay.chosen, relay.tolerance, CODES,
                     "Code (the relays' binary number)", std::move(title), std::move(title_lines)});
}

}  // namespace attenuator::command_design
