#pragma once
// Which days of a window a series cannot serve, from the day files' metadata alone.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

#include "engine/series.hpp"
#include "store/day_range.hpp"
#include "store/store_error.hpp"

namespace kestrune {

// A day is served when its file is present and its coverage reaches the request: expiry
// horizon at least expiry_horizon(day, max_dte), session start no later and end no earlier.
// Nothing else is compared. The answer is ascending with each range as long as possible. The
// days are examined in parallel; damaged files met on the way are removed.
std::expected<std::vector<DayRange>, StoreError> missing_day_ranges(
    const std::filesystem::path& data_dir, const SeriesKey& key, std::uint32_t max_dte,
    std::uint16_t session_start_minute, std::uint16_t session_end_minute, std::int32_t first,
    std::int32_t last);

}  // namespace kestrune
