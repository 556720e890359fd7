// How many processors the program may run on.
#pragma once

namespace attenuator::platform {

// The processors of the program's affinity mask (what taskset or a container's CPU set
// leave it), at least 1.
unsigned usable_processors();

}  // namespace attenuator::platform
