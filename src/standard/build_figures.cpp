#include "standard/build_figures.h"

#include <cmath>
#include <cstddef>

#include "standard/divider.h"

namespace attenuator::standard {

namespace {

void keep_worse(WorstError& worst, double error, int position) {
    if (std::fabs(error) > std::fabs(worst.error) || worst.position == 0) {
        worst = WorstError{error, position};
    }
}

bool outside(double ideal) {
    return !in_range(ideal);
}

}  // namespace

BuildFigures figures_of(const IdealDesign& design, BuildKind kind, Series series, bool pairs,
                        const std::vector<PositionChoice>& choices) {
    BuildFigures result;
    result.kind = kind;
    result.series = series;
    result.pairs = pairs;
    double string_sum = 0.0;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const PositionChoice& choice = choices[i];
        PositionFigures figures;
        figures.position = static_cast<int>(i + 1);
        figures.r1 = choice.r1;
        figures.string_resistor = choice.string_resistor;
        figures.r2 = choice.r2;
        if (kind == BuildKind::string) {
            if (choice.string_resistor) {
                string_sum += choice.string_resistor->value;
            }
            figures.real_r1 = string_sum;
        } else {
            figures.real_r1 = choice.r1 ? choice.r1->value : 0.0;
        }
        const std::optional<double> r2 =
            choice.r2 ? std::optional<double>(choice.r2->value) : std::nullopt;
        const double r1 = figures.real_r1;

        figures.target_db = target_db(design, i + 1);
        figures.attenuation_db = attenuation_db(r1, r2, design.load);
        figures.attenuation_error_db = figures.attenuation_db - figures.target_db;
        if (i > 0) {
            figures.step_db = figures.attenuation_db - result.positions.back().attenuation_db;
            figures.step_error_db = *figures.step_db - design.step_db;
        }
        figures.input_resistance = input_resistance(r1, r2, design.load);
        figures.input_error_percent =
            (figures.input_resistance - design.source) / design.source * 100.0;
        figures.output_resistance = output_resistance(r1, r2, design.load);

        if (i < design.positions.size()) {
            const IdealPosition& ideal = design.positions[i];
            if (i > 0) {
                figures.r1_out_of_range = kind == BuildKind::ladder && outside(ideal.r1);
                figures.string_resistor_out_of_range =
                    kind == BuildKind::string && outside(ideal_string_resistor(design, i + 1));
            }
            const std::optional<double> shunt = ideal_shunt(ideal);
            figures.r2_out_of_range = shunt && outside(*shunt);
        }

        keep_worse(result.worst_attenuation_db, figures.attenuation_error_db, figures.position);
        keep_worse(result.worst_input_percent, figures.input_error_percent, figures.position);
        if (figures.step_error_db) {
            if (!result.worst_step_db) {
                result.worst_step_db = WorstError{};
            }
            keep_worse(*result.worst_step_db, *figures.step_error_db, figures.position);
        }
        result.positions.push_back(figures);
    }
    return result;
}

}  // namespace attenuator::standard
