/*
 * Turns a source load, a wiper load and a smallest step into ideal resistor values, and resistor
 * values into a build with one position per relay code. The design's list of positions carries the
 * stage count: relay_stage_count recovers it from the list's length, and the ideal values and the
 * mute position follow from the same list. So relay_design lays out every position first, then
 * builds the ideal chain from them and writes its input and output resistances back. Design and
 * build keep their positions in the same order, which lets one index serve both.
 */
#include "topology/relay_topology.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace attenuator::topology {

using model::Arm;

// Scaling by a power of two only moves the exponent, so the doubling adds no rounding: 1 dB at
// stage 4 gives 8 dB.
double stage_attenuation_db(double stage_db, int stage) {
    return std::ldexp(stage_db, stage - 1);
}

StageValues ideal_stage(double source, double attenuation_db) {
    // 1 - q through expm1, which keeps the small stages' series resistor exact.
    const double exponent = -attenuation_db * std::numbers::ln10 / 20.0;
    const double loss = -std::expm1(exponent);
    const double q = std::exp(exponent);
    // The shunt in parallel with source is source * q, which the series resistor tops up to
    // source. For 10k and 6 dB, q is 0.5012: 4988 ohms in series and 10048 in shunt, and 4988 +
    // 5012 = 10k.
    return {source * loss, source * q / loss};
}

std::vector<StageValues> ideal_stages(const model::IdealDesign& design) {
    std::vector<StageValues> stages;
    for (int k = 1; k <= relay_stage_count(design); ++k) {
        stages.push_back(ideal_stage(design.source, stage_attenuation_db(design.step_db, k)));
    }
    return stages;
}

std::optional<double> ideal_termination(double source, double load) {
    if (load < source) {
        throw std::invalid_argument(
            "the load is below the source load, which no termination "
            "in parallel with it can restore");
    }
    // An equal load would make the divisor below zero; it already is the source load by itself.
    // For 10k and 100k the result is 1e9 / 9e4 = 11111 ohms.
    if (load == source) {
        return std::nullopt;
    }
    return source * load / (load - source);
}

std::string relay_pattern(std::uint32_t code, int stages) {
    std::string pattern;
    for (int k = stages; k >= 1; --k) {
        pattern.push_back((code >> (k - 1)) & 1U ? '1' : '0');
    }
    return pattern;
}

int relay_stage_count(const model::IdealDesign& design) {
    // The mute flag counts as 0 or 1, so 65 positions with a mute give 64 codes and 6 stages. The
    // emptiness test must come first, since back() needs an element.
    const std::size_t codes =
        design.positions.size() - (!design.positions.empty() && design.positions.back().mute);
    int stages = 0;
    while ((std::size_t{1} << stages) < codes) {
        ++stages;
    }
    return stages;
}

StageOrder natural_order(int stages) {
    StageOrder order;
    for (int k = 1; k <= stages; ++k) {
        order.push_back(k);
    }
    return order;
}

model::Build relay_build(const model::IdealDesign& design, const RelayValues& values,
                         const StageOrder& order) {
    const std::vector<RelayParts>& stages = values.stages;
    const int count = static_cast<int>(stages.size());
    const std::vector<StageValues> ideals = ideal_stages(design);
    model::Build build;
    build.load = design.load;
    for (int k = 1; k <= count; ++k) {
        const auto index = static_cast<std::size_t>(k - 1);
        // Series goes in before shunt, stage by stage, whatever the chain order: the sections
        // below compute part indices from this sequence.
        model::add_part(build, {stages[index].series, {k, Arm::series}, ideals[index].series});
        model::add_part(build, {stages[index].shunt, {k, Arm::shunt}, ideals[index].shunt});
    }
    std::optional<model::Section> terminated;
    // Added after every stage's parts, so that it shifts none of their indices.
    if (values.termination) {
        const double ideal = ideal_termination(design.source, design.load).value_or(0.0);
        terminated = model::Section{
            {}, model::add_part(build, {*values.termination, termination_role(count), ideal})};
    }
    const std::uint32_t codes = std::uint32_t{1} << count;
    for (std::uint32_t code = 0; code < codes; ++code) {
        model::Position position;
        // The chain order decides only where a section sits; the code's bit and the part indices
        // go by stage number. Stage 3 is bit 2, with parts 4 and 5.
        for (const int k : order) {
            if ((code >> (k - 1)) & 1U) {
                const auto series = static_cast<std::size_t>(2 * (k - 1));
                position.sections.push_back({{series}, series + 1});
            }
        }
        if (terminated) {
            position.sections.push_back(*terminated);
        } else if (position.sections.empty()) {
            position.sections.emplace_back();  // the wire to the load
        }
        build.positions.push_back(std::move(position));
    }
    if (!design.positions.empty() && design.positions.back().mute) {
        // Copied while the last position is still the highest code, whose bits are all set.
        model::Position mute = build.positions.back();  // the code of every stage
        mute.grounded = true;
        build.positions.push_back(std::move(mute));
    }
    return build;
}

model::Build ideal_relay(const model::IdealDesign& design) {
    return relay_build(design, relay_values(design, model::single),
                       natural_order(relay_stage_count(design)));
}

model::IdealDesign relay_design(double source, double load, double stage_db, int stages,
                                bool mute) {
    if (stages < RELAY_STAGES_MIN || stages > RELAY_STAGES_MAX) {
        throw std::invalid_argument("a relay build has " + std::to_string(RELAY_STAGES_MIN) +
                                    " to " + std::to_string(RELAY_STAGES_MAX) + " stages");
    }
    // Called only for its exception; the value is dropped.
    ideal_termination(source, load);  // refuses a load below the source
    model::IdealDesign design;
    design.source = source;
    design.load = load;
    design.step_db = stage_db;
    const std::size_t codes = std::size_t{1} << stages;
    for (std::size_t code = 0; code < codes; ++code) {
        model::IdealPosition position;
        position.number = static_cast<int>(code + 1);
        // Multiplied afresh for each code, so rounding does not build up along the table as a
        // running sum would.
        position.attenuation_db = static_cast<double>(code) * stage_db;
        if (code > 0) {
            position.step_db = stage_db;
        }
        design.positions.push_back(position);
    }
    if (mute) {
        model::IdealPosition position;
        position.number = static_cast<int>(codes + 1);
        position.mute = true;
        design.positions.push_back(position);
    }
    // The mute position must already be in the list, or the build would have one position fewer
    // than the loop below reads.
    const model::Build build = ideal_relay(design);
    for (std::size_t n = 0; n < design.positions.size(); ++n) {
        const model::Response response = model::response(build, build.positions[n]);
        design.positions[n].input = response.input;
        design.positions[n].output = response.output;
    }
    return design;
}

}  // namespace attenuator::topology
