// A build of standard values as a build's search chose it.
#pragma once

#include "model/build.h"
#include "standard/build_figures.h"

namespace attenuator::topology {

// The chosen build, and how its search ended.
struct StandardChoice {
    model::Build build;
    standard::Search search = standard::Search::exact;
};

}  // namespace attenuator::topology
