#include "platform/processors.h"

#include <sched.h>

namespace attenuator::platform {

unsigned usable_processors() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof(mask), &mask) != 0) {
        return 1;
    }
    const int count = CPU_COUNT(&mask);
    return count > 0 ? static_cast<unsigned>(count) : 1U;
}

}  // namespace attenuator::platform
