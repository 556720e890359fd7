#include "design/run_design_loop.h"

#include <cstdint>

#include "design/report_lines.h"
#include "entry/parameter_entry.h"
#include "hardcopy/print_hardcopy.h"
#include "ladder/attenuator_design.h"
#include "platform/console.h"
#include "platform/keyboard.h"

namespace attenuator {

bool ask_yes_no(std::string_view question) {
    platform::write_output(question);
    const int key = platform::direct_console_input();
    platform::echo_key(key);
    return key == 'y' || key == 'Y';
}

void run_design_loop() {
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
        if (ask_yes_no(HARDCOPY_QUESTION)) {
            print_hardcopy();
        }
        another = ask_yes_no(ANOTHER_RUN_QUESTION);
    }
}

}  // namespace attenuator
