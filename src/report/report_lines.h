// The lines of the screen report and of the printed report, and the texts both share. Each
// line is written with its line break in front; only the header texts end in line breaks.
#pragma once

#include <cstdint>
#include <string_view>

#include "ladder/attenuator_design.h"
#include "report/report_formatter.h"

namespace attenuator {

// Says what the program is for; printed under the title of the entry banner and of the
// printed report.
inline constexpr std::string_view CREDIT_LINE =
    "Resistor values for a stepped volume control that loads its source equally";

// What the reports show in place of a mute position's attenuation.
inline constexpr std::string_view MUTE_TEXT = "mute";

// The screen's own header: form feed, title, source load and wiper load.
void put_screen_header(TextSink& sink, const AttenuatorDesign& record);
// Attenuation per step and number of steps (and the mute step), ending in three line breaks.
void put_step_parameters(TextSink& sink, const AttenuatorDesign& record);
// The column heading, ending in a line break.
void put_column_heading(TextSink& sink);
// The row of step n: number, attenuation, R1, R2 and the R1 difference to step n - 1.
void put_step_row(TextSink& sink, const AttenuatorDesign& record, std::int16_t n);
// The row of the mute step: its number, "mute", R1 (the source load), R2 (0, the output
// tied to ground) and the R1 difference to the step before.
void put_mute_row(TextSink& sink, const AttenuatorDesign& record);
// Largest and smallest loaded output resistance and their difference.
void put_summary(TextSink& sink, const AttenuatorDesign& record);

// Sections behind the screen summary (each line ending in a line break): a blank line, then
// the sections, the last line break left to the question that follows.
void put_screen_sections(TextSink& sink, std::string_view sections);

// Sections behind the whole printed report, then four blank lines as the report ends.
void put_printed_sections(TextSink& sink, std::string_view sections);

// The whole printed report of a finished design record: its own title, credit line and load
// lines, then the lines it shares with the screen report, ending in five line breaks. Line
// breaks are "\n"; the printer channel turns them into CR LF. A record with a law names it
// by law_text in place of the step, and lists step 1 when that loses anything.
void put_printed_report(TextSink& sink, const AttenuatorDesign& record,
                        std::string_view law_text = {});

}  // namespace attenuator
