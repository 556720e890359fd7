/*
 * Reads the arguments and, where a design or extra dialogue sections need it, the stock list, then
 * either finishes a one-shot request or runs the interactive dialogue. Only the dialogue gets past
 * the switch, to the fault handler and the terminal setup.
 */
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "cli/command_line.h"
#include "cli/stock_list.h"
#include "cli/usage_text.h"
#include "command_design/command_design.h"
#include "command_design/dialogue_sections.h"
#include "design/run_design_loop.h"
#include "exit_status.h"
#include "fpfault/fp_fault.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/standard_descriptors.h"
#include "platform/terminal.h"

using namespace attenuator;

int main(int argc, char** argv) {
    // Comes before the stock file is read: on POSIX a newly opened file takes the lowest free
    // descriptor, which could be a closed standard one.
    platform::hold_closed_standard_descriptors();
    platform::keep_one_heap();
    cli::CommandLine command_line = cli::read_command_line(argc, argv);
    platform::console_init();
    if (command_line.request == cli::Request::design || command_line.dialogue_sections) {
        try {
            // Must precede the switch, since a refusal changes the request and joins those already
            // collected.
            if (std::optional<std::string> refusal = cli::read_stock_file(command_line.design)) {
                command_line.request = cli::Request::refused;
                command_line.refusals.push_back(std::move(*refusal));
            }
        } catch (const std::bad_alloc&) {
            // Two literals are passed, so no joined string is built here while memory is short.
            platform::write_error_line("attenuator: ",
                                       "not enough memory to read the stock list (--stock)");
            return EXIT_STATUS_OUT_OF_MEMORY;
        }
    }
    switch (command_line.request) {
        case cli::Request::help:
            platform::write_output(cli::usage_text());
            // This case has no break: end_program must not return, or control would run on into
            // the next one.
            platform::end_program(EXIT_STATUS_SUCCESS);
        case cli::Request::version:
            platform::write_output("attenuator " ATTENUATOR_VERSION "\n");
            platform::end_program(EXIT_STATUS_SUCCESS);
        case cli::Request::refused:
            // Prints every refusal before leaving, not just the first.
            for (const std::string& refusal : command_line.refusals) {
                platform::write_error("attenuator: " + refusal + "\n");
            }
            return EXIT_STATUS_BAD_ARGUMENT;
        case cli::Request::design:
            // Checked to be buildable, a design from the arguments cannot fault; it reads
            // nothing, so the terminal stays as it is.
            platform::end_program(command_design::write_command_design(command_line.design));
        case cli::Request::dialogue:
            break;
    }
    install_fp_fault_handler();
    platform::terminal_init();
    // Stays empty unless sections were asked for.
    RunSections sections;
    if (command_line.dialogue_sections) {
        // Captures the options by reference; command_line lives in main and so outlasts the loop
        // that calls this.
        sections = [&options = command_line.design](const AttenuatorDesign& entered) {
            return command_design::dialogue_sections(options, entered);
        };
    }
    run_design_loop(sections);
    platform::end_program(EXIT_STATUS_SUCCESS);
}
