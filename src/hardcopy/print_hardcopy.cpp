/*
 * Sends the finished design record to lp as a report and turns any outcome but printed into one
 * line on standard error. print_hardcopy writes the report, then any sections, into a
 * PrinterChannel, and failure_line words what close() returns. The figures come from the global
 * design record, so its steps and extremes must be computed before the call.
 */
#include "hardcopy/print_hardcopy.h"

#include <unistd.h>

#include <string>
#include <string_view>

#include "ladder/attenuator_design.h"
#include "platform/console.h"
#include "platform/terminal.h"
#include "report/report_lines.h"

namespace attenuator {
namespace {

using Outcome = platform::PrinterChannel::Outcome;
using namespace std::chrono_literals;

constexpr std::string_view MESSAGE_START = "attenuator: no hardcopy: ";

// What went wrong in the program's own words.
std::string_view outcome_text(Outcome outcome) {
    switch (outcome) {
        case Outcome::printed:
            break;
        case Outcome::no_spooler:
            return "no print spooler (lp) was found";
        case Outcome::not_started:
            return "the print spooler (lp) could not be started";
        case Outcome::incomplete:
            return "the print spooler did not read the whole report";
        case Outcome::refused:
            return "the print spooler refused the job";
        case Outcome::stopped:
            return "the print spooler was stopped by a signal";
        case Outcome::no_answer:
            return "the print spooler did not answer";
    }
    // Reached with printed, which print_hardcopy never passes on to failure_line.
    return {};
}

// One line: lp's own words say best why it refused; for every other outcome the program
// says what happened and adds what lp said, if anything.
std::string failure_line(Outcome outcome, const std::string& spooler_message) {
    std::string line(MESSAGE_START);
    if (outcome == Outcome::refused && !spooler_message.empty()) {
        return line + spooler_message;
    }
    line += outcome_text(outcome);
    if (!spooler_message.empty()) {
        // For example "attenuator: no hardcopy: the print spooler did not answer: " and then lp's
        // text.
        line += ": " + spooler_message;
    }
    return line;
}

}  // namespace

platform::PrintLimits program_print_limits(bool input_is_terminal) {
    return {input_is_terminal ? 5min : 10s, 500ms};
}

void print_hardcopy(const platform::PrintLimits& limits, std::string_view sections) {
    platform::flush_output();
    // Without a terminal the channel gets -1 in place of a descriptor.
    platform::PrinterChannel printer(limits, platform::input_is_terminal() ? STDIN_FILENO : -1);
    if (printer.open()) {
        put_printed_report(printer, design);
        if (!sections.empty()) {
            put_printed_sections(printer, sections);
        }
    }
    // Called even when open() failed, so a job that never started and one that broke off report
    // their outcome the same way.
    const Outcome outcome = printer.close();
    if (outcome != Outcome::printed) {
        platform::write_error_line(failure_line(outcome, printer.spooler_message()));
    }
}

}  // namespace attenuator
