// What a build of chosen standard values really does, position by position, and the worst
// of each error over the switch: the figures a builder checks before ordering resistors.
#pragma once

#include <optional>
#include <vector>

#include "model/build.h"
#include "model/ideal_design.h"
#include "standard/selection.h"
#include "standard/value_set.h"

namespace attenuator::standard {

// A mute position (the output grounded) has only its R1, input and output figures: its
// attenuation, error and step stay 0 and none, and the worst errors leave it out but for
// the input's.
struct PositionFigures {
    int position = 0;  // 1 ... N
    bool mute = false;
    bool unbuildable = false;  // the ideal position's R2 is negative (model::unbuildable)
    double real_r1 = 0.0;    // the first divider's series parts summed; 0 at position 1 (the wire)
    double target_db = 0.0;  // the ideal position's attenuation
    double attenuation_db = 0.0;          // with the load attached
    double attenuation_error_db = 0.0;    // attenuation_db - target_db
    std::optional<double> step_db;        // attenuation_db - that of position n - 1; none at 1
    std::optional<double> step_error_db;  // step_db - step
    double input_resistance = 0.0;        // real R1 + R2 || RL (RL alone without a shunt)
    double input_error_percent = 0.0;     // (input_resistance - S) / S x 100
    double output_resistance = 0.0;       // real R1 || R2 || RL; 0 behind the wire
};

// The error of largest magnitude over the positions, with its sign, and where it is (the
// first such position on a tie).
struct WorstError {
    double error = 0.0;
    int position = 0;
};

// How a choice's search ended: at the exact optimum of the rule in its window, or with the
// best a bounded search finds, since the design lies beyond the work the exact search may take,
// a value is no whole number of hundredths of an ohm (the exact string search's unit), or no
// string of the values keeps every R1 within the window.
enum class Search { exact, beyond_work, fractional_values, outside_window };

struct BuildFigures {
    ValueSet values = Series::e24;  // the values chosen from
    bool combine = false;           // a resistor may be two values joined
    ChoiceRule rule;                // the rule the values were chosen by
    model::Build build;             // the chosen values
    int pairs = 0;                  // the parts that are two values joined
    Search search = Search::exact;
    std::vector<PositionFigures> positions;
    WorstError worst_attenuation_db;
    std::optional<WorstError> worst_step_db;  // none for a single position
    WorstError worst_input_percent;
};

// The figures of build, made of values of the set for design by rule. Everything is computed
// from the build's values and the design's loads and step.
BuildFigures figures_of(const model::IdealDesign& design, const ValueSet& values, bool combine,
                        const ChoiceRule& rule, model::Build build);

// Every position's target loss, in position order.
std::vector<double> target_losses(const BuildFigures& figures);

// The value the design asks for at part's place lies outside [LOWEST_VALUE, HIGHEST_VALUE],
// so no single series value comes near it.
bool ideal_out_of_range(const model::Part& part);

}  // namespace attenuator::standard
