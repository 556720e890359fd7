// A design from the command line, computed and written into any text sink: the program
// writes it to standard output, the fuzzer into a string.
#pragma once

#include <cstdint>
#include <string>

#include "command_design/design_document.h"
#include "command_design/design_request.h"
#include "platform/text_sink.h"

namespace attenuator::command_design {

// What ran out of memory, for the one line that says so; with a tolerance analysis, whose
// samples grow with the trials, it names them: "not enough memory for ...".
std::string out_of_memory_reason(const DesignRequest& request);

// Everything request asks to be computed. Throws std::bad_alloc when memory runs out, and
// std::invalid_argument should a computation refuse the design after all.
DesignOutcome compute_outcome(const DesignRequest& request);

// The outcome of a rotary build's ladder design with what request asks for on it: its
// standard values with their parts list, its tolerance analysis. Throws as compute_outcome.
DesignOutcome analysed_outcome(const DesignRequest& request, LadderDesign ladder);

// With stock_only, the pieces the stock lacks for the outcome's parts list; else 0.
std::int64_t pieces_short(const DesignRequest& request, const DesignOutcome& outcome);

// The report's sections of a rotary build's outcome, each line ending in a line break: the
// standard values, then the tolerance analysis; nothing without either.
void put_sections(platform::TextSink& sink, const DesignRequest& request,
                  const DesignOutcome& outcome);

// The design in the format request asks for, as the program writes it: the printed report's
// text with its sections, the positions as CSV (with --parts the parts list instead), the
// whole design as JSON, or its picture as SVG.
void put_outcome(platform::TextSink& sink, const DesignRequest& request,
                 const DesignOutcome& outcome);

}  // namespace attenuator::command_design
