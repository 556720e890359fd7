// The hardcopies of the example runs, byte for byte as the printer must receive them.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "expected_texts.h"

namespace attenuator::testing {

// The hardcopy of a run with the examples' loads and step. Unlike the screen's report its
// head carries the banner's credit line and names the loads otherwise, and four empty
// lines end it.
inline std::string example_hardcopy(std::string_view count_line,
                                    std::span<const std::string_view> rows,
                                    const std::array<std::string_view, 3>& output_resistances) {
    std::vector<std::string_view> lines = {
        REPORT_TITLE,
        BANNER_CREDIT,
        "",
        "Source loading resistance=    10.0000 kOhm",
        "Attenuator wiper load res. = 100.0000 kOhm",
        EXAMPLE_STEP_LINE,
        count_line,
        "",
        "",
        COLUMN_HEADING,
        "",
    };
    lines.insert(lines.end(), rows.begin(), rows.end());
    lines.emplace_back("");
    lines.insert(lines.end(), output_resistances.begin(), output_resistances.end());
    lines.insert(lines.end(), 4, "");
    std::string text;
    for (const std::string_view line : lines) {
        text += line;
        text += '\n';
    }
    return with_crlf(text);
}

// Source load 10 kOhm, wiper load 100 kOhm, 3 dB per step, 5 steps.
inline const std::string FIVE_STEP_HARDCOPY =
    example_hardcopy(FIVE_STEP_COUNT_LINE, FIVE_STEP_ROWS, FIVE_STEP_OUTPUT_RESISTANCES);

// The same loads and step with a single step: no rows.
inline const std::string ONE_STEP_HARDCOPY =
    example_hardcopy("Number of steps =              1", {}, ONE_STEP_OUTPUT_RESISTANCES);

}  // namespace attenuator::testing
