/*
 * Judges each step between neighbouring codes without solving a circuit: the states a step may
 * pass through are codes themselves, so their attenuations are looked up in the same table.
 */
#include "topology/relay_switching.h"

#include <algorithm>
#include <stdexcept>

namespace attenuator::topology {

Switching relay_switching(std::span<const double> attenuation_by_code) {
    if (attenuation_by_code.size() < 2) {
        throw std::invalid_argument("switching needs two codes at least");
    }
    Switching switching;
    switching.steps.emplace_back();
    for (std::uint32_t code = 1; code < attenuation_by_code.size(); ++code) {
        const double before = attenuation_by_code[code - 1];
        const double after = attenuation_by_code[code];
        CodeStep step;
        // From 3 to 4 at 1 dB a code, AND gives 0 and 3 - 0 = 3 dB; OR gives 7 and 7 - 4 = 3 dB.
        step.transient_any_order_db =
            std::min(before, after) - attenuation_by_code[(code - 1) & code];
        step.dip_safe_order_db = attenuation_by_code[(code - 1) | code] - std::max(before, after);
        // The first step is taken whatever its sign, so the worst figure always belongs to a real
        // step.
        if (code == 1 || step.transient_any_order_db > switching.worst_transient.db) {
            switching.worst_transient = {step.transient_any_order_db, code};
        }
        if (code == 1 || step.dip_safe_order_db > switching.worst_dip.db) {
            switching.worst_dip = {step.dip_safe_order_db, code};
        }
        switching.steps.emplace_back(step);
    }
    return switching;
}

}  // namespace attenuator::topology
