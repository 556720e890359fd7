// Standard input at its edges, through pipes: one left non-blocking by an earlier program,
// and one that cannot be read.
#include <gtest/gtest.h>

#include <string>

#include "expected_texts.h"
#include "program_run.h"

namespace attenuator::testing {
namespace {

// The program run by sh with a redirection of its own, as "$0".
ProgramResult run_redirected(const std::string& redirection) {
    return run_program({"/bin/sh", "-c", "exec \"$0\" " + redirection, ATTENUATOR_BINARY});
}

TEST(NonBlockingInput, IsWaitedForInsteadOfTakenAsItsEnd) {
    ProgramRun run;
    run.argv = {ATTENUATOR_BINARY};
    run.input = "10\n100\n3\n5\nn\nn\n";
    run.nonblocking_input = true;
    run.input_once_waiting = true;
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code(), 0);
    EXPECT_NE(result.out.find(joined_lines(FIVE_STEP_ROWS)), std::string::npos) << result.out;
}

TEST(UnreadableInput, IsNamedAndEndsWithItsOwnStatus) {
    const struct {
        const char* redirection;
        const char* message;
    } cases[] = {
        {"< /", "attenuator: cannot read standard input: Is a directory\n"},
        {"<&-", "attenuator: cannot read standard input: Bad file descriptor\n"},
    };
    for (const auto& c : cases) {
        const ProgramResult result = run_redirected(c.redirection);
        EXPECT_EQ(result.err, c.message) << c.redirection;
        EXPECT_EQ(result.exit_code(), EXIT_INPUT_FAILED) << c.redirection;
        // Standard output as for any entry that gets no answer.
        EXPECT_EQ(result.out, BANNER + std::string(SOURCE_PROMPT)) << c.redirection;
    }
}

}  // namespace
}  // namespace attenuator::testing
