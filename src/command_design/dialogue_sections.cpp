/*
 * Turns the values entered in the dialogue into the text of the standard-value and tolerance
 * sections. The loads and step are checked first, then converted to ohms in a copy of the options,
 * analysed with the ladder of the record itself and collected as text. A refused range or a
 * standard exception from the analysis becomes a two-line message.
 */
#include "command_design/dialogue_sections.h"

#include <exception>
#include <new>

#include "command_design/design_outcome.h"
#include "command_design/position_table.h"
#include "formats/number_text.h"
#include "platform/text_sink.h"
#include "standard/series.h"

namespace attenuator::command_design {
namespace {

// The loads and the step the analyses take; the dialogue's own upper bounds lie within.
bool analysable(const AttenuatorDesign& entered) {
    // A load of 0.0005 kOhm is 0.5 ohm and fails; a NaN fails its comparison too.
    return entered.source_load * OHMS_PER_KOHM >= standard::LOWEST_VALUE &&
           entered.wiper_load * OHMS_PER_KOHM >= standard::LOWEST_VALUE &&
           entered.step_db >= STEP_DB_LOWEST;
}

// The two lines in place of the sections, the second saying why there are none.
std::string no_sections_lines(std::string_view reason) {
    return "No standard values or tolerance analysis for these values:\n" + std::string(reason) +
           "\n";
}

}  // namespace

std::string dialogue_sections(const DesignRequest& options, const AttenuatorDesign& entered) {
    if (!analysable(entered)) {
        // The message spells out 1 ohm by hand, so a changed limit must stop the build here.
        static_assert(standard::LOWEST_VALUE == 1.0);
        return no_sections_lines(
            "they take loads of at least 0.001 kOhm (1 ohm) and a step of at least " +
            formats::shortest_text(STEP_DB_LOWEST) + " dB");
    }
    DesignRequest request = options;
    request.source_ohm = entered.source_load * OHMS_PER_KOHM;
    request.load_ohm = entered.wiper_load * OHMS_PER_KOHM;
    request.db_per_step = entered.step_db;
    request.steps = entered.step_count;
    try {
        const DesignOutcome outcome = analysed_outcome(request, entered_ladder_design(entered));
        platform::TextCollector text;
        put_sections(text, request, outcome);
        return text.text();
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler must come first to give its
        // own reason.
        return no_sections_lines(out_of_memory_reason(request));
    } catch (const std::exception& refused) {
        return no_sections_lines(std::string("the design cannot be computed: ") + refused.what());
    }
}

}  // namespace attenuator::command_design
