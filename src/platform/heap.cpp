/*
 * Caps malloc at one arena, whose lock the threads then share.
 */
#include "platform/heap.h"

#include <malloc.h>

namespace attenuator::platform {

void keep_one_heap() {
    mallopt(M_ARENA_MAX, 1);
}

}  // namespace attenuator::platform
