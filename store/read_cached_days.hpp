#pragma once
// Reads a window of days back from the cache, the days in parallel.

#include <expected>
#include <vector>

#include "engine/chain.hpp"
#include "store/cache_layout.hpp"
#include "store/day_reader.hpp"
#include "store/store_error.hpp"

namespace kestrune {

struct CachedDays {
  std::vector<std::vector<ChainSnapshot>> days;  // one list per file, in the order of the files
  // The days whose files could not serve the request (damaged and removed, rewritten for less,
  // or vanished), ascending; their lists are empty.
  std::vector<UnservedDay> unserved;
};

// `files` are the days the caller counts as served: each is read back or answered unserved.
// The first error stops the days not yet begun and is the answer; an unserved day does not
// stop the others.
std::expected<CachedDays, StoreError> read_cached_days(const std::vector<DayFile>& files,
                                                       const DayReadRequest& request);

}  // namespace kestrune
