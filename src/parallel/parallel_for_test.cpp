#include "parallel/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace attenuator::parallel {
namespace {

// Every index runs exactly once, whatever the number of threads, also more threads than
// indexes and none at all; with one thread in order on the caller's thread.
TEST(ParallelFor, RunsEveryIndexOnce) {
    for (const unsigned threads : {0U, 1U, 2U, 3U, 8U}) {
        for (const std::size_t count :
             {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{1000}}) {
            std::vector<std::atomic<int>> runs(count);
            parallel_for(count, threads, [&](std::size_t i) { ++runs[i]; });
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_EQ(runs[i].load(), 1) << i << " of " << count << ", " << threads;
            }
        }
    }
    std::vector<std::size_t> order;
    const std::thread::id caller = std::this_thread::get_id();
    parallel_for(4, 1, [&](std::size_t i) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        order.push_back(i);
    });
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3}));
}

// The work really is shared: with two threads, two calls run at once (each waits until the
// other has started, for a minute at most).
TEST(ParallelFor, RunsOnAsManyThreads) {
    std::mutex lock;
    std::set<std::thread::id> seen;
    std::atomic<int> started{0};
    parallel_for(2, 2, [&](std::size_t) {
        ++started;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (started.load() < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        const std::lock_guard<std::mutex> hold(lock);
        seen.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(started.load(), 2);
}

// A failure reaches the caller, from any thread; one thread runs no index after it.
TEST(ParallelFor, ThrowsTheFailureAgain) {
    int runs = 0;
    EXPECT_THROW(parallel_for(100, 1,
                              [&](std::size_t i) {
                                  ++runs;
                                  if (i == 10) {
                                      throw std::runtime_error("ten");
                                  }
                              }),
                 std::runtime_error);
    EXPECT_EQ(runs, 11);
    EXPECT_THROW(parallel_for(1000, 4,
                              [](std::size_t i) {
                                  if (i % 7 == 3) {
                                      throw std::out_of_range("a seventh");
                                  }
                              }),
                 std::out_of_range);
}

}  // namespace
}  // namespace attenuator::parallel
