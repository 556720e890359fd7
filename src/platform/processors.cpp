#include "platform/processors.h"

#include <sched.h>
#include <unistd.h>

namespace attenuator::platform {

unsigned usable_processors() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof(mask), &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        return count > 0 ? static_cast<unsigned>(count) : 1U;
    }
    // A machine of more processors than the fixed mask holds: those online.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1U;
}

}  // namespace attenuator::platform
