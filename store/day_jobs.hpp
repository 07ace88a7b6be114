#pragma once
// Runs one job per day on the data-parallel pool and keeps the first error: the first failure
// to reach the error slot wins, later ones are dropped, and days not yet begun are skipped
// (days already running finish). An exception thrown by a job stops the rest the same way and
// is rethrown on the caller's thread.

#include <cstdint>
#include <expected>
#include <functional>

#include "store/store_error.hpp"

namespace kestrune {

using DayJob = std::function<std::expected<void, StoreError>(std::uint64_t index)>;

// Calls job(i) for every i in [0, count) and waits for all of them.
std::expected<void, StoreError> run_day_jobs(std::uint64_t count, const DayJob& job);

}  // namespace kestrune
