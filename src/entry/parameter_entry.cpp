#include "entry/parameter_entry.h"

#include <cstdint>
#include <string_view>

#include "entry/number_reading.h"
#include "entry/parameter_ranges.h"
#include "exit_status.h"
#include "ladder/attenuator_design.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "report/report_lines.h"

namespace attenuator {

unsigned char entry_line[ENTRY_LINE_SIZE];

namespace {

constexpr std::string_view SOURCE_LOAD_PROMPT = "Enter source loading resistance in kOhm      :  ";
constexpr std::string_view WIPER_LOAD_PROMPT =
    "Enter attenuator wiper load resistance in kOhm  :  ";
constexpr std::string_view STEP_DB_PROMPT = "Enter attenuation per step in dB          :  ";
constexpr std::string_view STEP_COUNT_PROMPT = "Enter number of attenuator steps (max 64) :  ";

// Asks prompt until the real value read is accepted; the test comes before the first
// prompt, so the reset value makes the prompt appear at least once. A refused answer is
// taken back from the terminal before its prompt is written again.
void ask_real(double& field, std::string_view prompt, bool (*accepted)(double)) {
    for (bool asked = false; !accepted(field); asked = true) {
        if (asked) {
            platform::take_back_answer();
        }
        platform::write_output(prompt);
        field = parse_real(read_entry_line(entry_line));
    }
    platform::write_output("\n\n");
}

}  // namespace

const char* read_entry_line(unsigned char* line) {
    if (!platform::read_answer_line(line)) {
        platform::flush_output();
        platform::write_error_line("attenuator: input ended before the design was complete");
        platform::end_program(EXIT_STATUS_INPUT_ENDED);
    }
    char* text = reinterpret_cast<char*>(line + 2);
    text[line[1]] = '\0';
    return text;
}

void enter_parameters() {
    design.source_load = 0.0;
    design.wiper_load = 0.0;
    design.step_db = 0.0;
    design.step_count = 0;
    reset_output_extremes(design);
    entry_line[0] = ENTRY_LINE_MAX + 1;

    platform::write_output("\n");
    platform::write_output("Constant source load log attenuator\n");
    platform::write_output(CREDIT_LINE);
    platform::write_output("\n\n");

    ask_real(design.source_load, SOURCE_LOAD_PROMPT, resistance_accepted);
    ask_real(design.wiper_load, WIPER_LOAD_PROMPT, resistance_accepted);
    ask_real(design.step_db, STEP_DB_PROMPT, step_db_accepted);

    // The count is checked on its full value and stored only once accepted.
    std::int32_t step_count = 0;
    for (bool asked = false; !step_count_accepted(step_count); asked = true) {
        if (asked) {
            platform::take_back_answer();
        }
        platform::write_output(STEP_COUNT_PROMPT);
        step_count = parse_long(read_entry_line(entry_line));
    }
    design.step_count = static_cast<std::int16_t>(step_count);
}

}  // namespace attenuator
