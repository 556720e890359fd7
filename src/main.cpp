#include <string>

#include "command_line.h"
#include "design/run_design_loop.h"
#include "fpfault/fp_fault.h"
#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/terminal.h"

using namespace attenuator;

int main(int argc, char** argv) {
    const CommandLine command_line = read_command_line(argc, argv);
    platform::console_init();
    switch (command_line.request) {
        case Request::help:
            platform::write_output(usage_text());
            platform::end_program(EXIT_STATUS_SUCCESS);
        case Request::version:
            platform::write_output("attenuator " ATTENUATOR_VERSION "\n");
            platform::end_program(EXIT_STATUS_SUCCESS);
        case Request::bad_argument:
            platform::write_error("attenuator: unknown argument '" +
                                  std::string(command_line.bad_argument) +
                                  "' (see 'attenuator --help')\n");
            return EXIT_STATUS_BAD_ARGUMENT;
        case Request::run:
            break;
    }
    install_fp_fault_handler();
    platform::terminal_init();
    run_design_loop();
    platform::end_program(EXIT_STATUS_SUCCESS);
}
