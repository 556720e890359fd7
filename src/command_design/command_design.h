// A design from the command line, written at once in the format asked for.
#pragma once

#include "cli/command_line.h"

namespace attenuator::command_design {

// Computes the design of request and writes it to standard output: the printed report's
// text, the positions as CSV (with --parts the parts list instead), or the whole design as
// JSON.
void write_command_design(const cli::DesignRequest& request);

}  // namespace attenuator::command_design
