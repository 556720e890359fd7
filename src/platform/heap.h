// The program's heap.
#pragma once

namespace attenuator::platform {

// One heap for every thread. The C library would give each thread a heap of its own, which
// keeps what the thread frees: the tolerance analysis starts as many threads as it is given,
// each of which frees its buffers when its share is done, and with a heap each the memory
// would grow with the threads.
void keep_one_heap();

}  // namespace attenuator::platform
