// A design from the command line, computed and written into any text sink: the program
// writes it to standard output, the fuzzer into a string.
#pragma once

#include "command_design/design_document.h"
#include "command_design/design_request.h"
#include "platform/text_sink.h"

namespace attenuator::command_design {

// Everything request asks to be computed. Throws std::bad_alloc when memory runs out, and
// std::invalid_argument should a computation refuse the design after all.
DesignOutcome compute_outcome(const DesignRequest& request);

// The design in the format request asks for, as the program writes it: the printed report's
// text with its sections, the positions as CSV (with --parts the parts list instead), or the
// whole design as JSON.
void put_outcome(platform::TextSink& sink, const DesignRequest& request,
                 const DesignOutcome& outcome);

}  // namespace attenuator::command_design
