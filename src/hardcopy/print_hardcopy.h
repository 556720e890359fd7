// The printed report of the current run.
#pragma once

#include <string_view>

#include "platform/printer_channel.h"

namespace attenuator {

// The limits the program prints with. Without a terminal no one can answer a question of
// lp's: 10 seconds for the whole job. With standard input a terminal lp may ask for a
// password there: 5 minutes, and Ctrl-C (which then reaches lp) cancels. Either way a
// stuck lp gets half a second between SIGTERM and SIGKILL.
platform::PrintLimits program_print_limits(bool input_is_terminal);

// Prints the report of the finished design record on the printer: its own title, credit
// line and load lines, then the lines it shares with the screen report, every line break
// as CR LF, ending in five line breaks. Standard output is written out first, so that
// nothing lp shows comes before the report. lp may ask on standard input when that is a
// terminal. When the print system does not take the job, says so in one line on standard
// error, with lp's own first line of text when it wrote one. Returns in every case. Sections
// (every line ending in a line break) follow the report, and four blank lines them.
void print_hardcopy(const platform::PrintLimits& limits, std::string_view sections = {});

}  // namespace attenuator
