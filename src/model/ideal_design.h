// A design's ideal values, position by position, as the program's ladder calculation gives
// them: what every build of it (ladder, string) and every choice of standard values starts
// from. A relay build's design (topology/relay_topology.h) has its codes as positions, with
// their losses, input and output, but no R1 or R2: its resistors are its stages'.
// Resistances in ohms.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

namespace attenuator::model {

// Switch position n = 1 ... N. A position at 0 dB (position 1 of equal steps, or of a law
// that begins at 0 dB) has the wiper at the input: R1 is a wire (0), and R2 the shunt that
// keeps the source's load, where the load is above the source.
// A mute position, the last when there is one, passes nothing while the source still sees
// S: R1 = S (the whole string in the string build) with the output tied to ground. It has
// no loss (attenuation_db 0 stands for nothing), no step and no R2; its d-R1 and string
// resistor are the rest of the string, S x 10^(-A / 20) behind the loss A of the position
// before; input S, output 0.
struct IdealPosition {
    int number = 0;
    bool mute = false;
    double attenuation_db = 0.0;  // the loss the position is to have: (n - 1) x step, or the law's
    std::optional<double> step_db;  // the loss it adds to position n - 1's; none at position 1
    double r1 = 0.0;
    std::optional<double> r2;  // none at 0 dB when the load is not above the source
    // R1 less the previous position's R1 (less the input's 0 at a position 1 that loses);
    // none at 0 dB.
    std::optional<double> d_r1;
    // The string build's resistor between the contacts of positions n - 1 and n (from the
    // input at a position 1 that loses): d-R1 in exact terms, which stays positive where the
    // rounded R1 values no longer differ; none at 0 dB.
    std::optional<double> string_resistor;
    double input = 0.0;   // R1 + R2 || load, the load alone without R2
    double output = 0.0;  // R1 || R2 || load
};

struct IdealDesign {
    double source = 0.0;                   // S, the source load
    double load = 0.0;                     // RL, the wiper load
    double step_db = 0.0;                  // D, the step of equal steps; 0 with a law
    std::vector<IdealPosition> positions;  // position n at index n - 1, at least one
};

// A position that no resistors build: the wiper load lies below S q, the part of the
// source load its shunt arm has to make, so R2 would be negative. Only the dialogue takes
// such a load; every build leaves that R2 out, and the sections mark the position.
inline bool unbuildable(const IdealPosition& position) {
    return position.r2 && *position.r2 < 0.0;
}

// The shunt the position is to have: its ideal R2 when that is positive and finite (an
// unbuildable position's is negative).
inline std::optional<double> ideal_shunt(const IdealPosition& position) {
    if (position.r2 && *position.r2 > 0.0 && std::isfinite(*position.r2)) {
        return position.r2;
    }
    return std::nullopt;
}

}  // namespace attenuator::model
