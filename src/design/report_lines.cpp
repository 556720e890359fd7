/*
 * Builds the lines of the attenuator report from a design record, which it only reads. The values
 * must be in the record before the line that shows them is put: a row needs its own step and the
 * one before, and the summary needs the output extremes.
 */
#include "design/report_lines.h"

namespace attenuator {
namespace {

// The values a report derives while printing, each rounded to a double before formatting.
double step_attenuation(const AttenuatorDesign& record, std::int16_t n) {
    // Step 1 is the one without loss: at 2 dB per step, step 1 gives 0 dB and step 4 gives 6 dB.
    return static_cast<double>(n - 1) * record.step_db;
}
double r1_difference(const AttenuatorDesign& record, std::int16_t n) {
    // Reads the entry before n as well, so n must be at least 1 and both entries must already be
    // set.
    return record.r1[n] - record.r1[n - 1];
}
double output_resistance_delta(const AttenuatorDesign& record) {
    return record.r_out_max - record.r_out_min;
}

}  // namespace

void put_screen_header(TextSink& sink, const AttenuatorDesign& record) {
    sink.put("\f\n\nConstant source load attenuator\n\n");
    put_formatted(sink, "Source load =                %8.4f kOhm", {record.source_load});
    put_formatted(sink, "\nAttenuator load resistance = %8.4f kOhm", {record.wiper_load});
    put_step_parameters(sink, record);
    put_column_heading(sink);
}

void put_step_parameters(TextSink& sink, const AttenuatorDesign& record) {
    put_formatted(sink, "\nAttenuation per step =       %8.4f dB ", {record.step_db});
    put_formatted(sink, "\nNumber of steps =             %2d\n\n\n", {record.step_count});
}

void put_column_heading(TextSink& sink) {
    sink.put("Step        Att.(dB)        R1(kOhm)      R2(kOhm)        d-R1(kOhm)\n");
}

void put_step_row(TextSink& sink, const AttenuatorDesign& record, std::int16_t n) {
    // The step number goes in as a std::int16_t, which makes it a count argument for "%2d"; as a
    // double it would not match that conversion. The order of the values must follow the order of
    // the columns in the heading.
    put_formatted(
        sink, "\n%2d        %8.4f        %8.4f       %8.4f       %8.4f",
        {n, step_attenuation(record, n), record.r1[n], record.r2[n], r1_difference(record, n)});
}

void put_summary(TextSink& sink, const AttenuatorDesign& record) {
    put_formatted(sink, "\n\nMax attenuator output resistance = %8.4f kOhm", {record.r_out_max});
    put_formatted(sink, "\nMin attenuator output resistance = %8.4f kOhm", {record.r_out_min});
    put_formatted(sink, "\nDelta att output resistance      = %8.4f kOhm",
                  {output_resistance_delta(record)});
}

}  // namespace attenuator
