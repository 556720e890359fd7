/*
 * Runs work for each index below count on the calling thread and its helpers, which draw indices
 * from one shared counter; after a failure no thread draws on, and the first exception caught
 * reaches the caller once all have joined.
 */
#include "parallel/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace attenuator::parallel {

void parallel_for(std::size_t count, unsigned threads,
                  const std::function<void(std::size_t)>& work) {
    // With count 3, threads 8 gives 3 and threads 0 gives 1; count 0 gives 0 and runs nothing.
    const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1U), count);
    if (helpers <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            work(i);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr first_failure;
    std::mutex failure_lock;
    const auto run = [&] {
        // The flag is read only between items, so calls already under way finish.
        for (std::size_t i = next++; i < count && !failed; i = next++) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failure_lock);
                if (!first_failure) {
                    first_failure = std::current_exception();
                }
                failed = true;
            }
        }
    };
    {
        // The inner scope joins the threads before first_failure is read without the lock.
        std::vector<std::jthread> started;
        started.reserve(helpers - 1);
        for (std::size_t t = 1; t < helpers; ++t) {
            // Where the system starts no more threads (its limits, or no memory for a
            // stack), those started share the work.
            try {
                started.emplace_back(run);
            } catch (const std::system_error&) {
                break;
            }
        }
        run();
    }  // every thread joined here
    if (first_failure) {
        std::rethrow_exception(first_failure);
    }
}

}  // namespace attenuator::parallel
