#include "command_design/command_design.h"

#include <exception>
#include <new>
#include <string>

#include "command_design/design_outcome.h"
#include "exit_status.h"
#include "platform/console.h"

namespace attenuator::command_design {

int write_command_design(const DesignRequest& request) {
    try {
        const DesignOutcome outcome = compute_outcome(request);
        platform::StandardOutputSink screen;
        put_outcome(screen, request, outcome);
        if (const std::int64_t missing = pieces_short(request, outcome); missing > 0) {
            // The design first, whole, where both go to one file.
            platform::flush_output();
            platform::write_error_line("attenuator: ",
                                       "the stock is " + std::to_string(missing) +
                                           (missing == 1 ? " piece" : " pieces") +
                                           " short of the design (the parts list says how many of "
                                           "each value are still to buy)");
            return EXIT_STATUS_STOCK_SHORT;
        }
    } catch (const std::bad_alloc&) {
        platform::write_error_line("attenuator: ", out_of_memory_reason(request));
        return EXIT_STATUS_OUT_OF_MEMORY;
    } catch (const std::exception& refused) {
        // Every design the command line accepts computes; should a computation still refuse
        // one, it is said in one line rather than ending the program by an abort.
        platform::write_error_line("attenuator: the design cannot be computed: ", refused.what());
        return EXIT_STATUS_BAD_ARGUMENT;
    }
    return EXIT_STATUS_SUCCESS;
}

}  // namespace attenuator::command_design
