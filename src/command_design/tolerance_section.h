// Tolerance analysis for a design from the command line: how far a build of the ideal or the
// chosen standard values can stray and how well two channels match, as the report, CSV and
// JSON hold it.
#pragma once

#include <vector>

#include "command_design/design_request.h"
#include "command_design/section_values.h"
#include "formats/json_writer.h"
#include "formats/table.h"
#include "model/build.h"
#include "report/report_formatter.h"
#include "standard/build_figures.h"
#include "tolerance/monte_carlo.h"
#include "tolerance/worst_case.h"
#include "topology/topologies.h"

namespace attenuator::command_design {

struct ToleranceAnalysis {
    double tolerance_pct = 0.0;
    std::uint64_t trials = 0;
    std::uint64_t seed = 0;
    std::vector<tolerance::WorstCase> worst;  // per position
    tolerance::Spread spread;                 // the Monte Carlo, per position and worst
    // Per position: a mute one, the output grounded, which has input figures alone.
    std::vector<bool> grounded;
    // Per position: one whose ideal R2 is negative (model::unbuildable), built without it.
    std::vector<bool> unbuildable;
};

// Analyses `build` of design (the chosen standard values where there are any, else the
// ideal values) with every resistor within request's tolerance, over its trials from its
// seed.
ToleranceAnalysis analyse_tolerance(const DesignRequest& request, const model::IdealDesign& design,
                                    const model::Build& build);

// The report's section: the tolerance and the runs, per position (or, in the relay build,
// code) the worst-case and the 99 % attenuation range, the channel mismatch and the input
// resistance ranges, then the worst. chosen is the build's chosen values, or null for the
// ideal ones.
void put_tolerance_section(TextSink& sink, const ToleranceAnalysis& analysis,
                           topology::BuildKind build, const standard::BuildFigures* chosen);

// Appends the columns attenuation_worst_low_db, attenuation_worst_high_db,
// attenuation_p99_low_db, attenuation_p99_high_db, mismatch_p99_db, input_worst_low_ohm,
// input_worst_high_ohm, input_p99_low_ohm and input_p99_high_ohm.
void append_tolerance_columns(formats::Table& table, const ToleranceAnalysis& analysis);

// The summary's mismatch_p99_worst_db and attenuation_p99_spread_worst_db.
void append_tolerance_summary(std::vector<formats::Field>& summary,
                              const ToleranceAnalysis& analysis);

// The parameters' tolerance_pct, trials and seed.
void append_tolerance_parameters(std::vector<formats::Field>& parameters,
                                 const ToleranceAnalysis& analysis);

}  // namespace attenuator::command_design
