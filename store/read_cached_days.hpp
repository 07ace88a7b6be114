#pragma once
// Reads a window of days back from the cache, the days in parallel.

#include <expected>
#include <vector>

#include "engine/chain.hpp"
#include "store/cache_layout.hpp"
#include "store/day_reader.hpp"
#include "store/store_error.hpp"

namespace kestrune {

// One list of snapshots per file, in the order of `files`; the first error stops the days
// not yet begun and is the answer.
std::expected<std::vector<std::vector<ChainSnapshot>>, StoreError> read_cached_days(
    const std::vector<DayFile>& files, const DayReadRequest& request);

}  // namespace kestrune
