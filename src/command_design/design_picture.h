// The picture of a design (--format svg): against its positions, or in the relay build its
// codes, the attenuation (the ideal law as a line, the standard values' real attenuation as
// dots, the tolerance's worst case and 99 % range as bands), the step error and the input
// resistance, under a heading that names the design.
#pragma once

#include <string>

#include "command_design/design_document.h"
#include "command_design/design_request.h"
#include "command_design/relay_section.h"
#include "formats/svg_chart.h"

namespace attenuator::command_design {

// The chart of a rotary build's outcome (ladder or string).
formats::Chart design_chart(const DesignRequest& request, const DesignOutcome& outcome);

// The chart of the relay build's codes, its mute position behind them.
formats::Chart relay_chart(const DesignRequest& request, const RelayOutcome& relay);

}  // namespace attenuator::command_design
