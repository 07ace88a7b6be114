#pragma once
// The fetching half of a load: the served series' missing days in batches, one thread per day,
// each fetched day stored the moment its batch is done.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <vector>

#include "app/call.hpp"
#include "app/chain_fetcher.hpp"
#include "app/utc_clock.hpp"
#include "store/day_range.hpp"

namespace kestrune {

struct DayBatchLoad {
  const ChainRequest& request;  // the load's own: its underlying goes into the files
  const ChainRequest& served;   // the fetcher's: its interval, max_dte and session
  ChainFetcher& fetcher;
  const std::filesystem::path& data_dir;
  const std::atomic<bool>& cancel_flag;
  const Channel& progress;
  const UtcClock& clock;
};

struct FetchedDays {
  std::uint64_t days_done = 0;  // counted on from the days this load stored before
  // Fetched days the cache did not keep (recent days whose session is not complete), ascending:
  // the read-back has no file to expect for them.
  std::vector<std::int32_t> not_kept;
};

// Fetches and stores every day of `missing` (ascending, as the scan answers them) in batches of
// `batch_days`, with a progress message before each batch and after each stored day, counting
// on from `days_done` (the days this load stored before). Ends at a set cancel flag (read once
// per batch, after its message), at the first failed day of a batch in date order, or at a store
// failure; days stored before stay. A fault in a day thread is rethrown after its batch has
// ended, with nothing of that batch stored.
std::expected<FetchedDays, CommandError> fetch_missing_days(const DayBatchLoad& load,
                                                            std::span<const DayRange> missing,
                                                            std::uint64_t days_done,
                                                            std::uint64_t days_total,
                                                            std::uint64_t batch_days);

}  // namespace kestrune
