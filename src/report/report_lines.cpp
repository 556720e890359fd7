/*
 * Writes the report texts to a TextSink piece by piece from an AttenuatorDesign. Body lines start
 * with their own break, so a line stays open until the next function writes, and the order of
 * calls decides the layout. put_printed_report runs its whole sequence itself, while the screen
 * functions leave rows and summary to their caller. Sections arrive as finished text and are
 * joined on with the breaks that fit the open or closed line before them.
 */
#include "report/report_lines.h"

#include <cstddef>
#include <string>

namespace attenuator {

// Ends with the column heading, so rows can follow at once. The per-step line is written whatever
// has_law says.
void put_screen_header(TextSink& sink, const AttenuatorDesign& record) {
    sink.put("\f\n\nConstant source load attenuator\n\n");
    put_formatted(sink, "Source load =                %8.4f kOhm", {record.source_load});
    put_formatted(sink, "\nAttenuator load resistance = %8.4f kOhm", {record.wiper_load});
    put_step_parameters(sink, record);
    put_column_heading(sink);
}

namespace {

// The count of steps, and the mute step where there is one, ending in three line breaks.
void put_step_count(TextSink& sink, const AttenuatorDesign& record) {
    put_formatted(sink, "\nNumber of steps =             %2d", {record.step_count});
    if (record.has_mute) {
        put_formatted(sink, "\nMute step =                   %2d", {mute_step(record)});
    }
    sink.put("\n\n\n");
}

// The law's line in place of the step's: its entries as law_text has them, broken after a
// comma where the line would run past REPORT_WIDTH, the rest under the first entry.
void put_law_parameters(TextSink& sink, const AttenuatorDesign& record, std::string_view law_text) {
    constexpr std::string_view LEAD = "\nAttenuation law (dB) =       ";
    // Local to this function and one less than the constant of the same name in
    // report/wrapped_text.h; changing one leaves the other.
    constexpr std::size_t REPORT_WIDTH = 79;
    // The leading break takes no column, so entries start after 29 characters and a line has room
    // for 50 more.
    const std::size_t indent = LEAD.size() - 1;
    sink.put(LEAD);
    std::size_t column = indent;
    while (!law_text.empty()) {
        const std::size_t comma = law_text.find(',');
        const std::size_t length = comma == std::string_view::npos ? law_text.size() : comma + 1;
        // The first entry of a line is written even when too wide; without the column > indent
        // test an empty line would come before it.
        if (column > indent && column + length > REPORT_WIDTH) {
            sink.put("\n");
            sink.put(std::string(indent, ' '));
            column = indent;
        }
        sink.put(law_text.substr(0, length));
        column += length;
        law_text.remove_prefix(length);
    }
    put_step_count(sink, record);
}

}  // namespace

void put_step_parameters(TextSink& sink, const AttenuatorDesign& record) {
    put_formatted(sink, "\nAttenuation per step =       %8.4f dB ", {record.step_db});
    put_step_count(sink, record);
}

void put_column_heading(TextSink& sink) {
    sink.put("Step        Att.(dB)        R1(kOhm)      R2(kOhm)        d-R1(kOhm)\n");
}

void put_step_row(TextSink& sink, const AttenuatorDesign& record, std::int16_t n) {
    put_formatted(
        sink, "\n%2d        %8.4f        %8.4f       %8.4f       %8.4f",
        {n, step_attenuation(record, n), record.r1[n], record.r2[n], r1_difference(record, n)});
}

void put_mute_row(TextSink& sink, const AttenuatorDesign& record) {
    const std::int16_t n = mute_step(record);
    // %8s is as wide as the %8.4f of put_step_row, which keeps the columns aligned. R1 and R2 are
    // read at the mute step's index, so both must have an entry there.
    put_formatted(sink, "\n%2d        %8s        %8.4f       %8.4f       %8.4f",
                  {n, MUTE_TEXT, record.r1[n], record.r2[n], r1_difference(record, n)});
}

void put_summary(TextSink& sink, const AttenuatorDesign& record) {
    put_formatted(sink, "\n\nMax attenuator output resistance = %8.4f kOhm", {record.r_out_max});
    put_formatted(sink, "\nMin attenuator output resistance = %8.4f kOhm", {record.r_out_min});
    put_formatted(sink, "\nDelta att output resistance      = %8.4f kOhm",
                  {output_resistance_delta(record)});
}

}  // namespace attenuator

namespace attenuator {

namespace {

// The first break ends the summary's open last line, the other four make blank lines.
constexpr std::string_view PRINTED_REPORT_END = "\n\n\n\n\n";

}  // namespace

void put_printed_report(TextSink& sink, const AttenuatorDesign& record, std::string_view law_text) {
    sink.put("Constant source load attenuator\n");
    sink.put(CREDIT_LINE);
    sink.put("\n\n");
    put_formatted(sink, "Source loading resistance=   %8.4f kOhm", {record.source_load});
    put_formatted(sink, "\nAttenuator wiper load res. = %8.4f kOhm", {record.wiper_load});
    if (record.has_law) {
        put_law_parameters(sink, record, law_text);
    } else {
        put_step_parameters(sink, record);
    }
    put_column_heading(sink);
    // n stays std::int16_t because put_step_row passes it on as a ReportArg count; a plain int
    // would be ambiguous between the real and count constructors.
    for (std::int16_t n = first_loss_step(record); n <= record.step_count; ++n) {
        put_step_row(sink, record, n);
    }
    if (record.has_mute) {
        put_mute_row(sink, record);
    }
    put_summary(sink, record);
    sink.put(PRINTED_REPORT_END);
}

void put_screen_sections(TextSink& sink, std::string_view sections) {
    // One break at most is removed; empty sections leave just the two breaks below.
    if (sections.ends_with('\n')) {
        sections.remove_suffix(1);
    }
    sink.put("\n\n");
    sink.put(sections);
}

void put_printed_sections(TextSink& sink, std::string_view sections) {
    sink.put(sections);
    // The report's end is a line break behind its last line and four blank lines.
    sink.put(PRINTED_REPORT_END.substr(1));
}

}  // namespace attenuator
