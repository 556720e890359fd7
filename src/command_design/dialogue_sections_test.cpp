#include "command_design/dialogue_sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "command_design/design_outcome.h"
#include "command_design/position_table.h"
#include "platform/text_sink.h"

namespace attenuator::command_design {
namespace {

// A record as the dialogue leaves it once the run's report is out: its four values entered
// in kOhm, every step and the extremes computed.
AttenuatorDesign entered(double source_kohm, double load_kohm, double step_db, std::int16_t steps) {
    AttenuatorDesign record = entered_record(source_kohm, load_kohm, step_db, steps);
    for (std::int16_t n = 2; n <= steps; ++n) {
        compute_step(record, n);
    }
    compute_output_extremes(record);
    return record;
}

DesignRequest builder_options() {
    DesignRequest options;
    options.series = standard::Series::e24;
    options.channels = 2;
    options.tolerance_pct = 1.0;
    options.trials = 1000;
    return options;
}

// The sections of the same design from the command line, in ohms.
std::string command_line_sections(DesignRequest request, double source_ohm, double load_ohm,
                                  double step_db, std::int16_t steps) {
    request.source_ohm = source_ohm;
    request.load_ohm = load_ohm;
    request.db_per_step = step_db;
    request.steps = steps;
    platform::TextCollector text;
    put_sections(text, request, compute_outcome(request));
    return text.text();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// The first column of the table rows of a section: the labels that begin with a figure, from
// the line after the heading on.
std::vector<std::string> row_labels(const std::vector<std::string>& lines, std::size_t heading) {
    std::vector<std::string> labels;
    for (std::size_t i = heading + 1; i < lines.size(); ++i) {
        const std::size_t start = lines[i].find_first_not_of(' ');
        if (start == std::string::npos || lines[i][start] < '0' || lines[i][start] > '9') {
            break;
        }
        labels.push_back(lines[i].substr(start, lines[i].find(' ', start) - start));
    }
    return labels;
}

// For the dialogue's values the sections are those of the same design from the command line,
// byte for byte, in both rotary builds.
TEST(DialogueSections, AreTheSectionsOfTheSameDesignFromTheCommandLine) {
    for (const topology::BuildKind build :
         {topology::BuildKind::ladder, topology::BuildKind::string}) {
        DesignRequest options = builder_options();
        options.build = build;
        const std::string text = dialogue_sections(options, entered(10.0, 100.0, 2.0, 24));
        EXPECT_EQ(text, command_line_sections(options, 10e3, 100e3, 2.0, 24));
        EXPECT_TRUE(text.starts_with("Standard values: E24 series, ")) << text;
        EXPECT_NE(text.find("\nTolerance: every resistor within +-1 % of its standard value"),
                  std::string::npos);
        EXPECT_TRUE(text.ends_with("\n"));
        EXPECT_EQ(std::count_if(text.begin(), text.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
                  0)
            << "the report is ASCII";
    }
}

// The ladder the sections build on is the one the screen showed: its loads as they were
// entered in kOhm, not as they come back from ohms (702.2187 x 1000 / 1000 is not 702.2187).
TEST(DialogueSections, BuildOnTheEnteredRecordItself) {
    const AttenuatorDesign record = entered(702.2187, 850.9351, 1.5, 40);
    const LadderDesign ladder = entered_ladder_design(record);
    EXPECT_EQ(ladder.record.source_load, record.source_load);
    EXPECT_EQ(ladder.record.wiper_load, record.wiper_load);
    for (std::int16_t n = 2; n <= record.step_count; ++n) {
        EXPECT_EQ(ladder.record.r1[n], record.r1[n]) << n;
        EXPECT_EQ(ladder.record.r2[n], record.r2[n]) << n;
    }
    EXPECT_EQ(ladder.record.r_out_max, record.r_out_max);
    EXPECT_EQ(ladder.record.r_out_min, record.r_out_min);
    EXPECT_EQ(ladder.ideal.source, record.source_load * OHMS_PER_KOHM);
}

// A wiper load below S q makes positions 2 to 7 of 10 kOhm, 1 kOhm, 3 dB x 10 unbuildable
// (R2 negative up to 18 dB): each table marks exactly those rows, a note says why, and every
// position still has its figures, built without R2.
TEST(DialogueSections, MarkThePositionsTheWiperLoadMakesUnbuildable) {
    const AttenuatorDesign record = entered(10.0, 1.0, 3.0, 10);
    for (std::int16_t n = 2; n <= 10; ++n) {
        ASSERT_EQ(record.r2[n] < 0.0, n <= 7) << n;
    }
    for (const topology::BuildKind build :
         {topology::BuildKind::ladder, topology::BuildKind::string}) {
        DesignRequest options = builder_options();
        options.build = build;
        const std::vector<std::string> lines = lines_of(dialogue_sections(options, record));
        const std::vector<std::string> expected = {"1",  "2*", "3*", "4*", "5*",
                                                   "6*", "7*", "8",  "9",  "10"};
        std::vector<std::size_t> headings;
        std::size_t notes = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].starts_with("Pos ")) {
                headings.push_back(i);
            }
            if (lines[i].starts_with("* unbuildable: ")) {
                ++notes;
            }
        }
        ASSERT_EQ(headings.size(), 4U)
            << "the standard values' resistors and figures, the tolerance's attenuation and input";
        for (const std::size_t heading : headings) {
            EXPECT_EQ(row_labels(lines, heading), expected) << lines[heading];
        }
        EXPECT_EQ(notes, 2U);
    }
}

// Values beyond what the analyses take give two lines in place of the sections.
TEST(DialogueSections, SayWhyThereAreNoneBeyondTheAnalysesRanges) {
    const std::string none =
        "No standard values or tolerance analysis for these values:\n"
        "they take loads of at least 0.001 kOhm (1 ohm) and a step of at least 1e-300 dB\n";
    EXPECT_EQ(dialogue_sections(builder_options(), entered(0.0005, 100.0, 2.0, 6)), none);
    EXPECT_EQ(dialogue_sections(builder_options(), entered(10.0, 0.0009, 2.0, 6)), none);
    EXPECT_EQ(dialogue_sections(builder_options(), entered(10.0, 100.0, 1e-301, 6)), none);
    EXPECT_NE(dialogue_sections(builder_options(), entered(0.001, 0.001, 1e-300, 6)), none);
}

}  // namespace
}  // namespace attenuator::command_design
