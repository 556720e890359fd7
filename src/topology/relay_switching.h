// What a relay attenuator does between two codes. Relays do not move together, and switching
// a stage in always adds loss (a stage in front of any load passes less than that load
// alone), so while code c - 1 turns into code c the loudest state relays moving in any order
// can pass through is the code (c - 1) AND c, every changing stage out. Switching the
// changing stages in first and out after never passes above the louder code; it costs a
// brief dip to (c - 1) OR c, every changing stage in.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace attenuator::topology {

struct CodeStep {
    // How much louder than the louder of the two codes the loudest passing state is, in dB.
    double transient_any_order_db = 0.0;
    // How much quieter than the quieter of the two codes the dip of the safe order is, in dB.
    double dip_safe_order_db = 0.0;
};

// The largest figure over the steps and the code it steps to (the first on a tie).
struct WorstStep {
    double db = 0.0;
    std::uint32_t code = 0;
};

struct Switching {
    // By code; none for code 0, stepped to from nothing.
    std::vector<std::optional<CodeStep>> steps;
    WorstStep worst_transient;
    WorstStep worst_dip;
};

// The switching figures of the codes' attenuations in dB, indexed by code (at least two).
Switching relay_switching(std::span<const double> attenuation_by_code);

}  // namespace attenuator::topology
