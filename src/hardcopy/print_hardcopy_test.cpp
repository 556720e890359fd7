#include "hardcopy/print_hardcopy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ladder/attenuator_design.h"
#include "platform/console.h"
#include "print_failures.h"
#include "printed_reports.h"
#include "stand_in_lp.h"

namespace attenuator {
namespace {

using testing::CapturedOutput;
using testing::FIVE_STEP_HARDCOPY;
using testing::has_no_children;
using testing::LpBehaviour;
using testing::ONE_STEP_HARDCOPY;
using testing::open_descriptor_count;
using testing::PrintFailure;
using testing::ScopedPath;
using testing::stand_in_for;
using testing::StandInLp;

// The design record as a finished run leaves it: entered, every step computed, extremes
// searched from their reset values.
void finish_run(double source_load, double wiper_load, double step_db, std::int16_t steps) {
    design = AttenuatorDesign{};
    design.source_load = source_load;
    design.wiper_load = wiper_load;
    design.step_db = step_db;
    design.step_count = steps;
    design.r_out_max = 0.0;
    design.r_out_min = 1000.0;
    for (std::int16_t n = 2; n <= steps; ++n) {
        compute_step(design, n);
    }
    compute_output_extremes(design);
}

// The printed lines without their CR LF; fails the test on a line break that is not one.
std::vector<std::string> printed_lines(const std::string& job) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = job.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(job.substr(start, end - start));
        EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos)
            << "bare line break in line " << lines.size();
    }
    EXPECT_EQ(start, job.size()) << "text after the last line break";
    return lines;
}

// Ample for a stand-in lp that does its work; short for one that is stuck.
constexpr platform::PrintLimits WORKING_LIMITS{std::chrono::seconds(5),
                                               std::chrono::milliseconds(100)};
constexpr platform::PrintLimits STUCK_LIMITS{std::chrono::milliseconds(300),
                                             std::chrono::milliseconds(100)};

// Prints the hardcopy of the current design record through lp; keeps what went to stderr
// and checks that nothing of the job outlives the call.
struct Printing {
    std::string error;
};

Printing print_through(const std::string& path,
                       const platform::PrintLimits& limits = WORKING_LIMITS) {
    const ScopedPath scoped(path);
    const int descriptors_before = open_descriptor_count();
    Printing result;
    {
        const CapturedOutput error(STDERR_FILENO);
        print_hardcopy(limits);
        result.error = error.text();
    }
    EXPECT_TRUE(has_no_children()) << "lp was left behind";
    EXPECT_EQ(open_descriptor_count(), descriptors_before) << "a descriptor leaked";
    return result;
}

TEST(PrintHardcopy, FiveStepExampleIsPrintedWhole) {
    finish_run(10, 100, 3, 5);
    const StandInLp lp(LpBehaviour::records);
    const Printing printing = print_through(lp.search_path());
    EXPECT_EQ(lp.job(), FIVE_STEP_HARDCOPY);
    EXPECT_EQ(printed_lines(lp.job()).size(), 23U);
    EXPECT_EQ(lp.arguments(), "-s\n");
    EXPECT_EQ(lp.starts(), 1);
    EXPECT_EQ(printing.error, "");
}

TEST(PrintHardcopy, OneStepHasNoRows) {
    finish_run(10, 100, 3, 1);
    const StandInLp lp(LpBehaviour::records);
    const Printing printing = print_through(lp.search_path());
    EXPECT_EQ(lp.job(), ONE_STEP_HARDCOPY);
    EXPECT_EQ(printed_lines(lp.job()).size(), 19U);
    EXPECT_EQ(printing.error, "");
}

TEST(PrintHardcopy, SixtyFourStepsStayOneReportWithoutFormFeed) {
    finish_run(10, 100, 1, 64);
    const StandInLp lp(LpBehaviour::records);
    const Printing printing = print_through(lp.search_path());
    const std::string job = lp.job();
    const std::vector<std::string> lines = printed_lines(job);
    ASSERT_EQ(lines.size(), 82U);
    EXPECT_EQ(job.find('\f'), std::string::npos);
    EXPECT_EQ(lines[0], "Constant source load attenuator");
    EXPECT_EQ(lines[6], "Number of steps =             64");
    EXPECT_EQ(lines[10], "");
    // One row per step 2 ... 64, in order, each with its attenuation (n - 1) dB.
    for (int n = 2; n <= 64; ++n) {
        char start[32];
        std::snprintf(start, sizeof start, "%2d        %8.4f        ", n, n - 1.0);
        EXPECT_EQ(lines[static_cast<std::size_t>(9 + n)].rfind(start, 0), 0U)
            << "row of step " << n << ": " << lines[static_cast<std::size_t>(9 + n)];
    }
    EXPECT_EQ(lines[74], "");
    EXPECT_EQ(lines[75].rfind("Max attenuator output resistance = ", 0), 0U);
    EXPECT_EQ(lines[77].rfind("Delta att output resistance      = ", 0), 0U);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 78, lines.end()),
              std::vector<std::string>(4, ""));
    EXPECT_EQ(printing.error, "");
}

// Standard output is written out before lp starts: what lp shows on the terminal (a
// password prompt) cannot come before the end of the report.
TEST(PrintHardcopy, PendingStandardOutputIsWrittenOutBeforeLpStarts) {
    finish_run(10, 100, 3, 5);
    const StandInLp lp(LpBehaviour::records);
    std::string at_lp_start;
    {
        const CapturedOutput output(STDOUT_FILENO);
        platform::write_output("the end of the report, still in the block");
        print_through(lp.search_path());
        at_lp_start = lp.parent_output();
    }
    EXPECT_EQ(at_lp_start, "the end of the report, still in the block");
    EXPECT_EQ(lp.job(), FIVE_STEP_HARDCOPY);
}

// A person at a terminal may have to type a password for lp; a script cannot answer, and
// must not wait long for an lp that is stuck.
TEST(PrintHardcopy, OnlyATerminalGivesLpMinutes) {
    EXPECT_GE(program_print_limits(true).whole_job, std::chrono::minutes(2));
    EXPECT_EQ(program_print_limits(false).whole_job, std::chrono::seconds(10));
    for (const bool terminal : {false, true}) {
        EXPECT_GT(program_print_limits(terminal).grace, std::chrono::milliseconds(0));
        EXPECT_LE(program_print_limits(terminal).grace, std::chrono::seconds(1));
    }
}

class PrintHardcopyFailure : public ::testing::TestWithParam<PrintFailure> {};

TEST_P(PrintHardcopyFailure, SaysWhyInOneLineAndReturns) {
    const PrintFailure& failure = GetParam();
    finish_run(10, 100, 3, 5);
    const StandInLp lp = stand_in_for(failure);
    const Printing printing = print_through(
        lp.search_path(), failure.behaviour == LpBehaviour::hangs ? STUCK_LIMITS : WORKING_LIMITS);
    ASSERT_FALSE(printing.error.empty());
    EXPECT_EQ(printing.error.find('\n'), printing.error.size() - 1)
        << "not exactly one line: " << printing.error;
    EXPECT_NE(printing.error.find(failure.reason), std::string::npos) << printing.error;
}

INSTANTIATE_TEST_SUITE_P(EveryFailure, PrintHardcopyFailure,
                         ::testing::ValuesIn(testing::PRINT_FAILURES), testing::print_failure_name);

}  // namespace
}  // namespace attenuator
