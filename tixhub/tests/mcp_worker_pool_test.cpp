/*
 * Checks that WorkerPool runs blocked tasks side by side up to its limit and finishes queued ones
 * before its destructor returns. Tasks block on a shared Rendezvous, declared outside the pool's
 * scope so it outlives them, and the counters are read after that scope has ended.
 */
#include <tixhub/mcp/worker_pool.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

namespace {

using tixhub::mcp::WorkerPool;

constexpr std::chrono::seconds k_guard{20};

// Counts arrivals; every task waits for `needed` of them, so the tasks only finish if that many
// ran at the same time.
struct Rendezvous {
  std::mutex mutex;
  std::condition_variable changed;
  int arrived = 0;
  bool open = false;

  bool arrive_and_wait(int needed) {
    std::unique_lock lock(mutex);
    ++arrived;
    changed.notify_all();
    // On timeout this yields false if the others never came, so too few threads fail the test
    // after a bounded wait instead of hanging it.
    return changed.wait_for(lock, k_guard, [&] { return open || arrived >= needed; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

class PoolConcurrencyTest : public ::testing::TestWithParam<int> {};

TEST_P(PoolConcurrencyTest, RunsThatManyBlockedTasksAtOnce) {
  const int tasks = GetParam();
  Rendezvous rendezvous;
  std::atomic<int> met{0};
  {
    WorkerPool pool;
    for (int i = 0; i < tasks; ++i) {
      pool.post([&] {
        if (rendezvous.arrive_and_wait(tasks)) {
          ++met;
        }
      });
    }
  }
  EXPECT_EQ(met.load(), tasks);
}

INSTANTIATE_TEST_SUITE_P(Counts, PoolConcurrencyTest, ::testing::Values(1, 16, 200));

TEST(WorkerPoolTest, QueuesBeyondItsCapAndRunsEverythingBeforeDestruction) {
  Rendezvous rendezvous;
  std::atomic<int> done{0};
  {
    WorkerPool pool(2);
    for (int i = 0; i < 5; ++i) {
      pool.post([&] {
        // Five tasks cannot reach 1000, so release() is what frees them.
        rendezvous.arrive_and_wait(1000);
        ++done;
      });
    }
    EXPECT_EQ(pool.thread_count(), 2U);
    rendezvous.release();
  }
  EXPECT_EQ(done.load(), 5);
}

}  // namespace
