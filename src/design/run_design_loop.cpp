#include "design/run_design_loop.h"

#include <cstdint>

#include "entry/parameter_entry.h"
#include "fpfault/fp_fault.h"
#include "hardcopy/print_hardcopy.h"
#include "ladder/attenuator_design.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "report/report_lines.h"

namespace attenuator {

namespace {

constexpr std::string_view HARDCOPY_QUESTION = "\n\nHardcopy output (y/n) ? ";
constexpr std::string_view ANOTHER_RUN_QUESTION = "\nAnother run (y/n) ? ";

// The run's sections, computed as a design from the command line is, with the traps held:
// the ladder's own arithmetic keeps them.
std::string held_sections(const RunSections& sections) {
    const FpTrapsHeld held;
    return sections(design);
}

}  // namespace

bool ask_yes_no(std::string_view question) {
    platform::write_output(question);
    const int key = platform::read_key();
    platform::echo_key(key);
    return key == 'y' || key == 'Y';
}

void run_design_loop(const RunSections& sections) {
    platform::StandardOutputSink screen;
    bool another = true;
    while (another) {
        enter_parameters();
        put_screen_header(screen, design);
        // Each row is out before the next step is computed, so a step that faults leaves
        // every earlier row on the screen.
        for (std::int16_t n = 2; n <= design.step_count; ++n) {
            compute_step(design, n);
            put_step_row(screen, design, n);
        }
        compute_output_extremes(design);
        put_summary(screen, design);
        const std::string appended = sections ? held_sections(sections) : std::string();
        if (sections) {
            put_screen_sections(screen, appended);
        }
        if (ask_yes_no(HARDCOPY_QUESTION)) {
            print_hardcopy(program_print_limits(platform::input_is_terminal()), appended);
        }
        another = ask_yes_no(ANOTHER_RUN_QUESTION);
    }
}

}  // namespace attenuator
