#include "engine/parallel_points.hpp"

#include <atomic>
#include <limits>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

namespace kestrune {
namespace {

int arena_concurrency(std::size_t max_workers) {
  if (max_workers == 0) return oneapi::tbb::task_arena::automatic;
  if (max_workers > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(max_workers);
}

}  // namespace

void parallel_points(std::uint64_t count, std::size_t max_workers,
                     const std::function<bool(std::uint64_t)>& visit) {
  // Set once by the first point that asks to stop; no other data is ordered by it.
  std::atomic<bool> stop{false};
  oneapi::tbb::task_arena arena(arena_concurrency(max_workers));
  arena.execute([&] {
    oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::uint64_t>(0, count),
                              [&](const oneapi::tbb::blocked_range<std::uint64_t>& piece) {
                                for (std::uint64_t point = piece.begin(); point != piece.end();
                                     ++point) {
                                  if (stop.load(std::memory_order_relaxed)) return;
                                  if (!visit(point)) {
                                    stop.store(true, std::memory_order_relaxed);
                                    return;
                                  }
                                }
                              });
  });
}

}  // namespace kestrune
