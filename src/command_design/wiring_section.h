// How a rotary build is wired: which resistor goes between which points of which deck, and
// which end of the rotation is the loudest, so that a builder solders from the report alone.
#pragma once

#include <string_view>

#include "report/report_formatter.h"
#include "topology/topologies.h"

namespace attenuator::command_design {

// The heading of the shunt resistors in the table of chosen resistors of a rotary build, the
// series resistors' being its topology's series_heading.
inline constexpr std::string_view SHUNT_WIRING_HEADING = "R2 (B to ground)";

// The paragraph above that table for the ladder or string build: the decks, the wipers,
// where the input and ground go, the rotation, and how channels share the switch.
void put_rotary_wiring(TextSink& sink, topology::BuildKind build, int channels);

}  // namespace attenuator::command_design
