#include "engine/parallel_points.hpp"

#include <atomic>
#include <limits>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace kestrune {
namespace {

int arena_concurrency(std::size_t max_workers) {
  if (max_workers == 0) return oneapi::tbb::task_arena::automatic;
  if (max_workers > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(max_workers);
}

// The pool synchronises inside libtbb, which the thread sanitizer does not see (it is not built
// with it). These hand the sanitizer the same edges: what the caller wrote before the loop is
// visible to every piece, and what every piece wrote is visible to the caller after it.
void release_edge([[maybe_unused]] void* token) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(token);
#endif
}

void acquire_edge([[maybe_unused]] void* token) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(token);
#endif
}

}  // namespace

#if defined(__SANITIZE_THREAD__)
// What remains unseen inside libtbb: the hand-over of its own task objects between workers, and
// their memory recycled from one worker to another (the walk below reads a piece from it).
// Matched on the top frame, or on functions that never call back into our code, so a race in a
// visit is still reported.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libtbb.so.12\n"
         "race_top:oneapi/tbb/\n"
         "race_top:tbb::detail::\n"
         "race:tbb::detail::d1::fold_tree\n"
         "race:tbb::detail::d1::node::node\n"
         "race:tbb::detail::d1::tree_node::tree_node\n"
         "race:mark_task_stolen\n"
         "race:check_being_stolen\n"
         "race_top:engine/parallel_points.cpp\n";
}
#endif

void parallel_points(std::uint64_t count, std::size_t max_workers,
                     const std::function<bool(std::uint64_t)>& visit) {
  // Set once by the first point that asks to stop; no other data is ordered by it.
  std::atomic<bool> stop{false};
  char started = 0;
  char finished = 0;
  const auto walk = [&](const oneapi::tbb::blocked_range<std::uint64_t>& piece) {
    acquire_edge(&started);
    const struct Finish {
      char* token;
      ~Finish() { release_edge(token); }
    } finish{&finished};
    for (std::uint64_t point = piece.begin(); point != piece.end(); ++point) {
      if (stop.load(std::memory_order_relaxed)) return;
      if (!visit(point)) {
        stop.store(true, std::memory_order_relaxed);
        return;
      }
    }
  };
  oneapi::tbb::task_arena arena(arena_concurrency(max_workers));
  release_edge(&started);
  try {
    arena.execute([&] {
      oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::uint64_t>(0, count), walk);
    });
  } catch (...) {
    acquire_edge(&finished);
    throw;
  }
  acquire_edge(&finished);
}

}  // namespace kestrune
