// Independent pieces of work shared among threads.
#pragma once

#include <cstddef>
#include <functional>

namespace attenuator::parallel {

// Runs work(i) for every i in [0, count) on up to `threads` threads, the calling one among
// them, each taking the next index when it finishes one; with one thread, in index order on
// the calling thread. The first exception a call throws is thrown again here once every
// thread has stopped; the indexes not yet begun by then are not run. Where the system starts
// fewer threads, the work is shared among those it starts.
void parallel_for(std::size_t count, unsigned threads,
                  const std::function<void(std::size_t)>& work);

}  // namespace attenuator::parallel
