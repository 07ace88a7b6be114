#pragma once
// The blocking work of cache_usage and clear_cached_series. Neither takes load_lock: a listing
// or a removal runs beside a load, and a load whose series is cleared under it reads the
// removed days back as missing files.

#include <expected>
#include <filesystem>
#include <vector>

#include "engine/series.hpp"
#include "store/store_error.hpp"

namespace kestrune {

// Every cached series; none (and nothing created) without a cache.
std::expected<std::vector<SeriesSummary>, StoreError> cache_usage_task(
    const std::filesystem::path& data_dir);

// Removes the series folder and everything in it (links removed, never followed; a missing
// folder counts as removed; a load writing the series meanwhile does not stop it), then lists
// the whole cache. The root is checked as sent, before
// any path is made. A removal failure is io with the folder's path, and lists nothing.
std::expected<std::vector<SeriesSummary>, StoreError> clear_cached_series_task(
    const std::filesystem::path& data_dir, const SeriesKey& key);

}  // namespace kestrune
