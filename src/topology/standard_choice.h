// A build of standard values as a build's search chose it.
#pragma once

#include "model/build.h"

namespace attenuator::topology {

// The chosen build, and whether its search reached the exact optimum of the rule in its
// window (false where the design lies beyond what an exact search takes and a bounded one
// gave its best).
struct StandardChoice {
    model::Build build;
    bool exact = true;
};

}  // namespace attenuator::topology
