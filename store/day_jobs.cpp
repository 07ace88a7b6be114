#include "store/day_jobs.hpp"

#include <mutex>
#include <optional>

#include "engine/parallel_points.hpp"

namespace kestrune {

std::expected<void, StoreError> run_day_jobs(std::uint64_t count, const DayJob& job) {
  std::mutex slot_lock;
  std::optional<StoreError> first_error;
  // parallel_points holds the stop flag: a job answering false skips the days not yet begun.
  parallel_points(count, 0, [&](std::uint64_t index) {
    auto done = job(index);
    if (done) return true;
    const std::scoped_lock lock(slot_lock);
    if (!first_error) first_error = std::move(done.error());
    return false;
  });
  if (first_error) return std::unexpected(std::move(*first_error));
  return {};
}

}  // namespace kestrune
