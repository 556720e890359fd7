/*
 * Works out how far a build's attenuation and input resistance stray when every resistor varies
 * within a tolerance, then lays that one result out for the report, the table and the summary and
 * parameter fields. analyse_tolerance has to run first; the other functions only read the
 * ToleranceAnalysis it returns. The vectors in it are read side by side by one index, so they must
 * keep the same length and order of positions. A grounded position has input figures but no
 * attenuation, which the report shows as a mute text and the table as empty cells.
 */
#include "command_design/tolerance_section.h"

#include <algorithm>
#include <new>
#include <string>

#include "command_design/section_values.h"
#include "command_design/standard_section.h"
#include "formats/number_text.h"
#include "platform/processors.h"
#include "report/text_grid.h"
#include "report/wrapped_text.h"
#include "standard/resistor_marking.h"

namespace attenuator::command_design {

// The request must hold a tolerance, because the optional is read without a test. The design and
// the build must list the same positions in the same order, since the flags taken from each are
// later read by one index.
ToleranceAnalysis analyse_tolerance(const DesignRequest& request, const model::IdealDesign& design,
                                    const model::Build& build) {
    ToleranceAnalysis analysis;
    analysis.tolerance_pct = *request.tolerance_pct;
    analysis.trials = static_cast<std::uint64_t>(request.trials);
    analysis.seed = request.seed;
    analysis.worst = tolerance::worst_case(build, analysis.tolerance_pct);
    tolerance::MonteCarloOptions options;
    options.trials = analysis.trials;
    options.seed = analysis.seed;
    // A thread count in the request wins; without one the run takes as many threads as there are
    // usable processors.
    options.threads =
        request.threads ? static_cast<unsigned>(*request.threads) : platform::usable_processors();
    try {
        analysis.spread = tolerance::monte_carlo(build, analysis.tolerance_pct, options);
    } catch (const std::bad_alloc&) {
        // A run already on one thread has nothing smaller to fall back to, so the exception goes
        // on to the caller.
        if (options.threads == 1) {
            throw;
        }
        // Each thread takes a stack and buffers of its own, which a tight memory limit may
        // not hold: the same figures on one thread.
        options.threads = 1;
        analysis.spread = tolerance::monte_carlo(build, analysis.tolerance_pct, options);
    }
    // The two flags come from different sources: the build knows which positions are grounded,
    // while a negative R2 shows only in the ideal design, because the build is made without that
    // resistor.
    for (const model::Position& position : build.positions) {
        analysis.grounded.push_back(position.grounded);
    }
    for (const model::IdealPosition& position : design.positions) {
        analysis.unbuildable.push_back(model::unbuildable(position));
    }
    return analysis;
}

void put_tolerance_section(TextSink& sink, const ToleranceAnalysis& analysis,
                           topology::BuildKind build, const standard::BuildFigures* chosen) {
    const Numbering& numbering = numbering_of(build);
    const std::string percent = formats::shortest_text(analysis.tolerance_pct);
    // The tolerance and the seed are the user's, with as many figures as they take.
    sink.put(wrapped_text(formatted_text(
        "Tolerance: every resistor within +-%s %% of its %s value, %s build",
        {std::string_view(percent), values_kind(chosen), topology::build_name(build)})));
    sink.put("\n");
    // The seed goes in as text because it is unsigned: one of 2^63 or more would turn negative in
    // the signed count that the trials are cast to. The temporary string behind the view lives
    // until the end of this whole statement, so the view holds while the text is formatted.
    sink.put(wrapped_text(
        formatted_text("%d stereo builds, each resistor drawn uniformly within its band, seed %s",
                       {ReportArg::whole(static_cast<std::int64_t>(analysis.trials)),
                        std::string_view(std::to_string(analysis.seed))})));
    sink.put("\n");
    // The attenuation and the input in two tables, each narrow enough for a terminal.
    using Align = TextGrid::Align;
    // Six columns: the position, four attenuation bounds and the mismatch. The input table has
    // five, as it has no mismatch. Each table gets two heading rows, the first naming the quantity
    // and the second the bounds.
    TextGrid attenuation(std::vector<Align>(6, Align::right));
    attenuation.add_row({"", "Att.(dB)", "", "", "", "Mismatch(dB)"});
    TextGrid input(std::vector<Align>(5, Align::right));
    input.add_row({"", "Input"});
    const std::vector<std::string> bands{std::string(numbering.heading), "worst low", "worst high",
                                         "99% low", "99% high"};
    // A copy, because the input table takes the five shared headings as they are, while this one
    // needs a sixth over the mismatch column.
    std::vector<std::string> attenuation_headings = bands;
    attenuation_headings.push_back("99th pct.");
    attenuation.add_row(std::move(attenuation_headings));
    input.add_row(bands);
    for (std::size_t i = 0; i < analysis.worst.size(); ++i) {
        const tolerance::WorstCase& worst = analysis.worst[i];
        const tolerance::PositionSpread& spread = analysis.spread.positions[i];
        const std::string number =
            numbering.row_text(i, analysis.grounded[i], analysis.unbuildable[i]);
        // A mute row ends after its text, with no bounds and no mismatch, but it still gets a full
        // row in the input table below.
        if (analysis.grounded[i]) {
            attenuation.add_row({number, std::string(MUTE_TEXT)});
        } else {
            attenuation.add_row(
                {number, decibels_text(worst.attenuation_db.low),
                 decibels_text(worst.attenuation_db.high), decibels_text(spread.attenuation_db.low),
                 decibels_text(spread.attenuation_db.high), decibels_text(spread.mismatch_db)});
        }
        input.add_row({number, standard::resistor_marking(worst.input_ohms.low),
                       standard::resistor_marking(worst.input_ohms.high),
                       standard::resistor_marking(spread.input_ohms.low),
                       standard::resistor_marking(spread.input_ohms.high)});
    }
    attenuation.put(sink);
    sink.put("\n");
    input.put(sink);
    put_unbuildable_note(
        sink, std::ranges::find(analysis.unbuildable, true) != analysis.unbuildable.end());
    // Without a standard section, which says how a mute position is wired, this one does.
    if (chosen == nullptr && build != topology::BuildKind::relay && !analysis.grounded.empty() &&
        analysis.grounded.back()) {
        put_mute_note(sink, build, static_cast<int>(analysis.grounded.size()));
    }
    // Neither worst is ever at a mute position, which has no attenuation.
    const auto place = [&](std::size_t index) {
        return numbering.place_text(index, false, analysis.unbuildable[index]);
    };
    const std::string mismatch = decibels_text(analysis.spread.worst_mismatch_db);
    const std::string mismatch_at = place(analysis.spread.worst_mismatch_position);
    put_formatted(sink, "\n\nWorst channel mismatch (99th percentile) = %s dB at %s",
                  {std::string_view(mismatch), std::string_view(mismatch_at)});
    const std::string widest = decibels_text(analysis.spread.widest_interval_db);
    const std::string widest_at = place(analysis.spread.widest_interval_position);
    put_formatted(sink, "\nWidest 99%% attenuation interval         = %s dB at %s\n",
                  {std::string_view(widest), std::string_view(widest_at)});
}

void append_tolerance_columns(formats::Table& table, const ToleranceAnalysis& analysis) {
    // These names must stay in the order in which the loop below adds its cells: five for
    // attenuation and mismatch, then four for the input.
    table.columns.insert(
        table.columns.end(),
        {"attenuation_worst_low_db", "attenuation_worst_high_db", "attenuation_p99_low_db",
         "attenuation_p99_high_db", "mismatch_p99_db", "input_worst_low_ohm",
         "input_worst_high_ohm", "input_p99_low_ohm", "input_p99_high_ohm"});
    // Row i takes the figures of position i, so the table must hold its rows in the order of the
    // analysis and no more of them than it has positions.
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const tolerance::WorstCase& worst = analysis.worst[i];
        const tolerance::PositionSpread& spread = analysis.spread.positions[i];
        std::vector<formats::Cell>& row = table.rows[i];
        if (analysis.grounded[i]) {
            // Five empty cells stand in for the four attenuation bounds and the mismatch. Without
            // them the input figures would slide five columns to the left, under the wrong names.
            row.insert(row.end(), 5, formats::Cell{});
        } else {
            row.insert(row.end(),
                       {worst.attenuation_db.low, worst.attenuation_db.high,
                        spread.attenuation_db.low, spread.attenuation_db.high, spread.mismatch_db});
        }
        row.push_back(worst.input_ohms.low);
        row.push_back(worst.input_ohms.high);
        row.push_back(spread.input_ohms.low);
        row.push_back(spread.input_ohms.high);
    }
}

void append_tolerance_summary(std::vector<formats::Field>& summary,
                              const ToleranceAnalysis& analysis) {
    // The same two figures that close the report's section, here as numbers instead of text and
    // without the positions where they occur.
    summary.push_back({"mismatch_p99_worst_db", analysis.spread.worst_mismatch_db});
    summary.push_back({"attenuation_p99_spread_worst_db", analysis.spread.widest_interval_db});
}

void append_tolerance_parameters(std::vector<formats::Field>& parameters,
                                 const ToleranceAnalysis& analysis) {
    // What is needed to repeat the run. The thread count is not among these, since the figures do
    // not depend on it, as the retry on one thread relies on.
    parameters.push_back({"tolerance_pct", analysis.tolerance_pct});
    parameters.push_back({"trials", analysis.trials});
    parameters.push_back({"seed", analysis.seed});
}

}  // namespace attenuator::command_design
