// The printed report of the current run.
#pragma once

namespace attenuator {

// Prints the report of the finished design record on the printer: its own title, credit
// line and load lines, then the lines it shares with the screen report, every line break
// as CR LF, ending in five line breaks. When the print system cannot take the job, says so
// in one line on standard error. Returns in every case.
void print_hardcopy();

}  // namespace attenuator
