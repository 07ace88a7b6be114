#pragma once
// Stores fetched snapshots in the cache: one day file per day of an inclusive range, the days
// in parallel. A day after the threshold day (the day before today, US Eastern) is kept only
// when its session is complete; days on or before it are always kept, also empty, so weekends
// and holidays are never fetched again.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "engine/chain.hpp"
#include "engine/series.hpp"
#include "store/coverage.hpp"
#include "store/store_error.hpp"

namespace kestrune {

// Snapshots of days outside first..last are left out. The series folder must exist; nothing
// is created but the day files. The series' write lock is held for the call, after waiting for
// any other writer of the series, in this process or another. Answers the days written,
// ascending: a recent day left out is not among them. The first error to reach the error slot is
// the answer; days not yet begun are then skipped, files already written stay.
std::expected<std::vector<std::int32_t>, StoreError> write_cached_days(
    const std::filesystem::path& data_dir, const SeriesKey& key, std::string_view underlying,
    const Coverage& coverage, std::int32_t first, std::int32_t last,
    std::span<const ChainSnapshot> snapshots, std::int32_t threshold);

}  // namespace kestrune
