// The relay build: N stages in a chain, each an L-pad of a series and a shunt resistor that
// one double-pole relay switches in or bypasses, then a termination across the output.
// Stage k attenuates 2^(k - 1) D, so the 2^N relay codes step by D from 0 dB. Each stage,
// terminated by the source load S, presents S, and the termination with the wiper load in
// parallel is S: whatever the code, the source sees S. Resistances in ohms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/build.h"
#include "model/ideal_design.h"

namespace attenuator::topology {

inline constexpr int RELAY_STAGES_MIN = 2;
inline constexpr int RELAY_STAGES_MAX = 8;

// The attenuation of stage k (1 ... N) of a chain whose smallest stage is stage_db.
double stage_attenuation_db(double stage_db, int stage);

// The L-pad that attenuates by attenuation_db (> 0) and presents source when terminated by
// source: with q = 10^(-attenuation_db / 20), series S (1 - q) and shunt S q / (1 - q).
struct StageValues {
    double series = 0.0;
    double shunt = 0.0;
};
StageValues ideal_stage(double source, double attenuation_db);

// The ideal L-pads of a relay design's stages 1 ... N, stage k at index k - 1.
std::vector<StageValues> ideal_stages(const model::IdealDesign& design);

// The termination T whose parallel with the load is the source: S load / (load - S); none
// for a load equal to the source. The load must not be below the source.
std::optional<double> ideal_termination(double source, double load);

// A relay code's stages as its relays show them: N characters 0 or 1, stage N first, so
// that the pattern reads as the code in binary.
std::string relay_pattern(std::uint32_t code, int stages);

// The design of a relay attenuator of `stages` stages (RELAY_STAGES_MIN ... MAX), the
// smallest attenuating stage_db, with a load not below the source: its codes 0 ... 2^N - 1
// as positions 1 ... 2^N, code c attenuating c stage_db, with the ideal chain's input and
// output resistance. Its resistors are the stages' (ideal_relay), so every position's R1 is
// 0 and R2 none. With mute, a mute position follows the codes: one more relay ties the output
// to ground, with every stage switched in so that the source still sees nearly S. Throws
// std::invalid_argument for a count out of range or a load below the source.
model::IdealDesign relay_design(double source, double load, double stage_db, int stages,
                                bool mute = false);

// The stage count N of a relay design, from its 2^N codes (and the mute position).
int relay_stage_count(const model::IdealDesign& design);

// The termination's role in a build of `stages` stages: the shunt of place N + 1.
constexpr model::Role termination_role(int stages) {
    return {stages + 1, model::Arm::shunt};
}

// Where each stage sits in the chain, from the input: stage numbers 1 ... N in some order.
using StageOrder = std::vector<int>;

// The stages 1 ... N from the input in turn.
StageOrder natural_order(int stages);

// The resistors of a relay build: each stage's, and the termination (none for a load equal
// to the source).
struct RelayParts {
    model::Resistor series;
    model::Resistor shunt;
};
struct RelayValues {
    std::vector<RelayParts> stages;              // stage k at index k - 1
    std::optional<model::Resistor> termination;  // none where the design needs none
};

// Every resistor of design made by make (double ohms -> model::Resistor) from the value the
// design asks for at its place: stage by stage its series and then its shunt, then the
// termination.
template <typename Make>
RelayValues relay_values(const model::IdealDesign& design, Make make) {
    RelayValues values;
    for (const StageValues& ideal : ideal_stages(design)) {
        values.stages.push_back({make(ideal.series), make(ideal.shunt)});  // in this order
    }
    if (const std::optional<double> ideal = ideal_termination(design.source, design.load)) {
        values.termination = make(*ideal);
    }
    return values;
}

// A relay build of values with its stages in `order`, each part with the value its design
// asks for: stage k's parts have the roles {k, series} and {k, shunt}, the termination
// termination_role(N); position c + 1 is code c, the stages of its set bits in chain order
// and then the termination (a bare wire with the wiper load where there is none); a mute
// position is every stage and the termination, grounded.
model::Build relay_build(const model::IdealDesign& design, const RelayValues& values,
                         const StageOrder& order);

// The ideal values in the natural order.
model::Build ideal_relay(const model::IdealDesign& design);

}  // namespace attenuator::topology
