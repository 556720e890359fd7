// The ways printing a hardcopy can fail, each with what the one line the program then
// writes to standard error must say, for the hardcopy's own tests and the whole program's.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "stand_in_lp.h"

namespace attenuator::testing {

struct PrintFailure {
    const char* name;
    // Whether there is an lp on PATH at all; without one, the behaviour does not count.
    bool with_lp;
    LpBehaviour behaviour;
    // What the one line on stderr must say.
    const char* reason;
};

// lp's own words come first when it says why it refuses.
inline constexpr PrintFailure PRINT_FAILURES[] = {
    {"LpExitsWithoutReading", true, LpBehaviour::exits_unread, "did not read the whole report"},
    {"LpExitsWithStatusOne", true, LpBehaviour::reads_then_fails, "refused"},
    {"LpFailsBeforeReading", true, LpBehaviour::fails_unread, "refused"},
    {"LpSaysWhyItRefuses", true, LpBehaviour::complains,
     "attenuator: no hardcopy: lp: Error - No default destination.\n"},
    {"LpIsKilled", true, LpBehaviour::reads_then_killed, "stopped by a signal"},
    {"LpNeverReadsNorExits", true, LpBehaviour::hangs, "did not answer"},
    {"LpCannotStart", true, LpBehaviour::cannot_start, "could not be started"},
    {"NoLpOnPath", false, LpBehaviour::records, "no print spooler"},
};

// Cases show by name in the test list.
inline void PrintTo(const PrintFailure& failure, std::ostream* out) {
    *out << failure.name;
}

inline std::string print_failure_name(const ::testing::TestParamInfo<PrintFailure>& param_info) {
    return param_info.param.name;
}

// The directory to put first on PATH for the case: an lp that fails that way, or none.
inline StandInLp stand_in_for(const PrintFailure& failure) {
    return failure.with_lp ? StandInLp(failure.behaviour) : StandInLp();
}

}  // namespace attenuator::testing
