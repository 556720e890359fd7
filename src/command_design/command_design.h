// A design from the command line, written at once in the format asked for.
#pragma once

#include "command_design/design_request.h"

namespace attenuator::command_design {

// Computes the design of request and writes it to standard output: the printed report's
// text, the positions as CSV (with --parts the parts list instead), or the whole design as
// JSON. Everything is computed before the first byte is written, so a design that cannot be
// computed writes nothing but one line on standard error. Returns the exit status:
// EXIT_STATUS_SUCCESS, EXIT_STATUS_OUT_OF_MEMORY, or EXIT_STATUS_BAD_ARGUMENT for a design
// that a computation refuses after all.
int write_command_design(const DesignRequest& request);

}  // namespace attenuator::command_design
