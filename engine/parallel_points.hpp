#pragma once
// The data-parallel pool as the sweeps use it: every point of a range, by work stealing.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kestrune {

// Calls visit(i) for every i in [0, count) on the work-stealing pool, the range split by
// repeated halving and each piece walked in increasing order; the caller waits for all of it.
// visit returns false to stop: pieces not yet begun are skipped and the others end after their
// current point. An exception thrown by visit stops the rest and is rethrown here, on the
// caller's thread. max_workers 0 means every core.
void parallel_points(std::uint64_t count, std::size_t max_workers,
                     const std::function<bool(std::uint64_t)>& visit);

}  // namespace kestrune
