// The texts of the screen report and the lines it shares with the hardcopy. Each line is
// written with its line break in front; only the header texts end in line breaks.
#pragma once

#include <cstdint>
#include <string_view>

#include "design/report_formatter.h"
#include "ladder/attenuator_design.h"

namespace attenuator {

inline constexpr std::string_view HARDCOPY_QUESTION = "\n\nHardcopy output (y/n) ? ";
inline constexpr std::string_view ANOTHER_RUN_QUESTION = "\nAnother run (y/n) ? ";

// The screen's own header: form feed, title, source load and wiper load.
void put_screen_header(TextSink& sink, const AttenuatorDesign& record);
// Attenuation per step and number of steps, ending in three line breaks.
void put_step_parameters(TextSink& sink, const AttenuatorDesign& record);
// The column heading, ending in a line break.
void put_column_heading(TextSink& sink);
// The row of step n: number, attenuation, R1, R2 and the R1 difference to step n - 1.
void put_step_row(TextSink& sink, const AttenuatorDesign& record, std::int16_t n);
// Largest and smallest loaded output resistance and their difference.
void put_summary(TextSink& sink, const AttenuatorDesign& record);

}  // namespace attenuator
