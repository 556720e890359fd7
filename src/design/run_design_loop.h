// The program's main loop: design runs for as long as the user asks for another.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ladder/attenuator_design.h"

namespace attenuator {

// The sections a run adds behind its report for a finished record, every line ending in a
// line break; none (an empty function) keeps the report as it is.
using RunSections = std::function<std::string(const AttenuatorDesign&)>;

// Prints question, reads one key without Enter, echoes it; yes only for 'y' or 'Y'.
bool ask_yes_no(std::string_view question);

// Runs design runs: entry, screen report row by row, summary, the sections (computed with
// the floating-point traps held), the hardcopy question and the question for another run.
// Returns when the answer to that is no.
void run_design_loop(const RunSections& sections = {});

}  // namespace attenuator
