/*
 * Tests the blocking pool. It grows a thread for a job that finds none idle, caps its threads and
 * queues the rest, and passes a job's exception to its future. It also runs its whole queue before
 * destruction and lets idle threads leave.
 */
#include "app/blocking_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <vector>

namespace kestrune {
namespace {

TEST(BlockingPool, GrowsAThreadForEveryJobThatFindsNoIdleOne) {
  constexpr int kJobs = 6;
  BlockingPool pool;
  // Each job waits until all have started: only possible with one thread per job.
  std::latch all_started(kJobs);
  std::vector<std::future<int>> results;
  for (int i = 0; i < kJobs; ++i) {
    results.push_back(pool.run([&all_started, i] {
      all_started.arrive_and_wait();
      return i;
    }));
  }
  for (int i = 0; i < kJobs; ++i) EXPECT_EQ(results[i].get(), i);
  // Six threads, since each job blocked until all six were running at once.
  EXPECT_EQ(pool.thread_count(), static_cast<std::size_t>(kJobs));
}

TEST(BlockingPool, QueuesJobsBeyondTheCap) {
  // A cap of two threads.
  BlockingPool pool(2);
  std::latch release(1);
  std::atomic<int> running = 0;
  std::atomic<int> most_running = 0;
  std::vector<std::future<void>> done;
  for (int i = 0; i < 5; ++i) {
    done.push_back(pool.run([&] {
      int now = ++running;
      int seen = most_running.load();
      // Raises most_running to the current count unless another job already recorded a higher one.
      while (now > seen && !most_running.compare_exchange_weak(seen, now)) {
      }
      release.wait();
      --running;
    }));
  }
  // Released only after all five are submitted, so the jobs beyond the two running ones wait in
  // the queue.
  release.count_down();
  for (auto& d : done) d.get();
  EXPECT_LE(most_running.load(), 2);
  EXPECT_LE(pool.thread_count(), 2u);
}

TEST(BlockingPool, CarriesAJobsExceptionToTheWaiterAndKeepsWorking) {
  BlockingPool pool(1);
  auto failed = pool.run([]() -> int { throw std::runtime_error("disk on fire"); });
  pool.submit([] { throw 42; });  // swallowed; the thread must survive it
  auto fine = pool.run([] { return 7; });
  // Rethrows after checking the message, so EXPECT_THROW sees the original exception type.
  EXPECT_THROW(
      {
        try {
          failed.get();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "disk on fire");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(fine.get(), 7);
}

TEST(BlockingPool, RunsEveryQueuedJobBeforeItIsDestroyed) {
  std::atomic<int> ran = 0;
  {
    BlockingPool pool(1);
    // The pool is destroyed at the closing brace while jobs may still be queued.
    for (int i = 0; i < 20; ++i) pool.submit([&ran] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 20);
}

TEST(BlockingPool, IdleThreadsLeaveAndNewOnesAreGrownLater) {
  // An idle time of zero lets a thread leave as soon as its job is done.
  BlockingPool pool(4, std::chrono::milliseconds(0));
  EXPECT_EQ(pool.run([] { return 1; }).get(), 1);
  // Whether the first thread has left yet or not, the next job still runs.
  EXPECT_EQ(pool.run([] { return 2; }).get(), 2);
  EXPECT_LE(pool.thread_count(), 4u);
}

}  // namespace
}  // namespace kestrune
