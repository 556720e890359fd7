/*
 * Turns a chosen build into the figures of each switch position and the worst error of each kind.
 * figures_of walks the build and the ideal design side by side by index, takes the electrical
 * response from the model, and feeds every error to keep_worse as it goes. Positions must be
 * handled in order, since each step is measured from the entry stored just before.
 */
#include "standard/build_figures.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "model/divider.h"

namespace attenuator::standard {

namespace {

// Position 0 marks a record with nothing in it yet, so even a first error of 0 gets its position.
// The strict comparison keeps the earlier position on a tie: errors 0, -0.2, 0.2 at positions 1 to
// 3 leave -0.2 at 2.
void keep_worse(WorstError& worst, double error, int position) {
    if (std::fabs(error) > std::fabs(worst.error) || worst.position == 0) {
        worst = WorstError{error, position};
    }
}

}  // namespace

BuildFigures figures_of(const model::IdealDesign& design, const ValueSet& values, bool combine,
                        const ChoiceRule& rule, model::Build build) {
    BuildFigures result;
    result.values = values;
    result.combine = combine;
    result.rule = rule;
    result.build = std::move(build);
    for (const model::Part& part : result.build.parts) {
        result.pairs += part.resistor.join != model::Join::single ? 1 : 0;
    }
    // The design must have at least as many positions as the build, and every position at least
    // one section, as neither is checked here.
    for (std::size_t i = 0; i < result.build.positions.size(); ++i) {
        const model::Position& position = result.build.positions[i];
        PositionFigures figures;
        figures.position = static_cast<int>(i + 1);
        figures.real_r1 = model::series_resistance(result.build, position.sections.front());
        const model::Response response = model::response(result.build, position);

        figures.mute = position.grounded;
        figures.unbuildable = model::unbuildable(design.positions[i]);
        figures.input_resistance = response.input;
        figures.input_error_percent =
            (figures.input_resistance - design.source) / design.source * 100.0;
        figures.output_resistance = response.output;
        keep_worse(result.worst_input_percent, figures.input_error_percent, figures.position);
        // A mute position is still stored, which keeps index i and position i + 1 in line. Its
        // input error has already been counted above.
        if (figures.mute) {
            result.positions.push_back(figures);
            continue;
        }

        figures.target_db = design.positions[i].attenuation_db;
        figures.attenuation_db = response.attenuation_db;
        figures.attenuation_error_db = figures.attenuation_db - figures.target_db;
        if (i > 0) {
            // The current figures are not stored yet, so back() is still position i.
            figures.step_db = figures.attenuation_db - result.positions.back().attenuation_db;
            figures.step_error_db = *figures.step_db - design.positions[i].step_db.value_or(0.0);
        }
        keep_worse(result.worst_attenuation_db, figures.attenuation_error_db, figures.position);
        if (figures.step_error_db) {
            // Created at the first step, so that a build of one position reports no worst step
            // instead of an error of 0.
            if (!result.worst_step_db) {
                result.worst_step_db = WorstError{};
            }
            keep_worse(*result.worst_step_db, *figures.step_error_db, figures.position);
        }
        result.positions.push_back(figures);
    }
    return result;
}

bool ideal_out_of_range(const model::Part& part) {
    return !in_range(part.ideal_ohm);
}

// A mute position contributes 0, because its target_db is never filled in.
std::vector<double> target_losses(const BuildFigures& figures) {
    std::vector<double> targets;
    for (const PositionFigures& position : figures.positions) {
        targets.push_back(position.target_db);
    }
    return targets;
}

}  // namespace attenuator::standard
