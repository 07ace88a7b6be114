/*
 * Tests parallel_points, which calls a callback for point indices from 0 up to a count across a
 * given number of workers. It stops when the callback returns false and passes a worker's
 * exception back to the caller.
 */
#include "engine/parallel_points.hpp"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(ParallelPoints, VisitsEveryPointOnceForAnyWorkerCount) {
  for (std::size_t workers : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    std::vector<std::atomic<int>> visits(1000);
    // Returning true asks for more points, and the atomics let workers count visits concurrently.
    parallel_points(visits.size(), workers, [&](std::uint64_t point) {
      visits[point].fetch_add(1);
      return true;
    });
    for (const auto& count : visits) ASSERT_EQ(count.load(), 1) << workers << " workers";
  }
}

TEST(ParallelPoints, NoPointsCallsNothing) {
  bool called = false;
  // The assignment yields true, and with no points the callback must never run.
  parallel_points(0, 0, [&](std::uint64_t) { return called = true; });
  EXPECT_FALSE(called);
}

TEST(ParallelPoints, OneWorkerWalksInOrderAndStopsAtOnce) {
  std::vector<std::uint64_t> seen;
  parallel_points(100, 1, [&](std::uint64_t point) {
    seen.push_back(point);
    // Returning false at point 9 stops the walk there, so the single worker sees 0 to 9 and
    // nothing after.
    return point != 9;
  });
  std::vector<std::uint64_t> expected;
  for (std::uint64_t point = 0; point < 10; ++point) expected.push_back(point);
  EXPECT_EQ(seen, expected);
}

TEST(ParallelPoints, StopSkipsTheRest) {
  std::atomic<std::uint64_t> visited{0};
  parallel_points(100000, 0, [&](std::uint64_t) {
    visited.fetch_add(1);
    return false;
  });
  // Every worker stops after its first point.
  EXPECT_LE(visited.load(), std::thread::hardware_concurrency() + 1);
}

TEST(ParallelPoints, AWorkerExceptionReachesTheCaller) {
  for (std::size_t workers : {std::size_t{1}, std::size_t{0}}) {
    std::atomic<std::uint64_t> visited{0};
    EXPECT_THROW(parallel_points(10000, workers,
                                 [&](std::uint64_t point) {
                                   visited.fetch_add(1);
                                   if (point == 5000) throw std::runtime_error("worker fault");
                                   return true;
                                 }),
                 std::runtime_error);
    // At least one point ran before the throw, and other workers may have run more.
    EXPECT_GE(visited.load(), 1u);
  }
}

}  // namespace
}  // namespace kestrune
