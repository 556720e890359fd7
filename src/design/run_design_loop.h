// The program's main loop: design runs for as long as the user asks for another.
#pragma once

#include <string_view>

namespace attenuator {

// Prints question, reads one key without Enter, echoes it; yes only for 'y' or 'Y'.
bool ask_yes_no(std::string_view question);

// Runs design runs: entry, screen report row by row, summary, the hardcopy question and
// the question for another run. Returns when the answer to that is no.
void run_design_loop();

}  // namespace attenuator
