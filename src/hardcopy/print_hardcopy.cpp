#include "hardcopy/print_hardcopy.h"

#include <string_view>

#include "design/report_lines.h"
#include "entry/parameter_entry.h"
#include "ladder/attenuator_design.h"
#include "platform/console.h"
#include "platform/printer_channel.h"

namespace attenuator {
namespace {

using Outcome = platform::PrinterChannel::Outcome;

std::string_view failure_message(Outcome outcome) {
    switch (outcome) {
        case Outcome::printed:
            break;
        case Outcome::no_spooler:
            return "attenuator: no hardcopy: no print spooler (lp) was found";
        case Outcome::not_started:
            return "attenuator: no hardcopy: the print spooler (lp) could not be started";
        case Outcome::incomplete:
            return "attenuator: no hardcopy: the print spooler stopped reading the report";
        case Outcome::refused:
            return "attenuator: no hardcopy: the print spooler refused the job";
        case Outcome::no_answer:
            return "attenuator: no hardcopy: the print spooler did not answer";
    }
    return {};
}

void put_report(TextSink& printer, const AttenuatorDesign& record) {
    printer.put("Constant source load attenuator\n");
    printer.put(CREDIT_LINE);
    printer.put("\n\n");
    put_formatted(printer, "Source loading resistance=   %8.4f kOhm", {record.source_load});
    put_formatted(printer, "\nAttenuator wiper load res. = %8.4f kOhm", {record.wiper_load});
    put_step_parameters(printer, record);
    put_column_heading(printer);
    for (std::int16_t n = 2; n <= record.step_count; ++n) {
        put_step_row(printer, record, n);
    }
    put_summary(printer, record);
    printer.put("\n\n\n\n\n");
}

}  // namespace

void print_hardcopy() {
    platform::PrinterChannel printer;
    if (printer.open()) {
        put_report(printer, design);
    }
    const std::string_view message = failure_message(printer.close());
    if (!message.empty()) {
        platform::write_error_line(message);
    }
}

}  // namespace attenuator
