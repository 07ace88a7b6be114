#include "app/chain_loader.hpp"

#include <algorithm>
#include <utility>

#include "app/day_batches.hpp"
#include "feed/chain_request_check.hpp"
#include "store/cache_layout.hpp"
#include "store/missing_day_ranges.hpp"
#include "store/read_cached_days.hpp"

namespace kestrune {
namespace {

// The days of the window the series cannot serve, judged by the request's own coverage.
std::expected<std::vector<DayRange>, CommandError> scan(const std::filesystem::path& data_dir,
                                                        const SeriesKey& key,
                                                        const ChainRequest& request) {
  auto missing = missing_day_ranges(data_dir, key, request.max_dte, request.session_start_minute,
                                    request.session_end_minute, request.start, request.end);
  if (!missing) return std::unexpected(CommandError::store(std::move(missing.error())));
  return std::move(*missing);
}

std::uint64_t day_count(std::span<const DayRange> ranges) {
  std::uint64_t days = 0;
  for (const DayRange& range : ranges) {
    days += static_cast<std::uint64_t>(std::int64_t{range.last} - range.first + 1);
  }
  return days;
}

// The window read back from `series`, cut to the request and thinned to its grid when the
// series is finer.
std::expected<std::vector<ChainSnapshot>, CommandError> read_back(
    const std::filesystem::path& data_dir, const SeriesKey& series, const ChainRequest& request) {
  auto files = day_files_in_range(data_dir, series, request.start, request.end);
  if (!files) return std::unexpected(CommandError::store(std::move(files.error())));
  const DayReadRequest read{
      .max_dte = request.max_dte,
      .session_start_minute = request.session_start_minute,
      .session_end_minute = request.session_end_minute,
      .rate = request.rate,
      .dividend_yield = request.dividend_yield,
      .thin = request.interval_minutes > series.interval_minutes,
      .interval = request.interval_minutes,
  };
  auto days = read_cached_days(*files, read);
  if (!days) return std::unexpected(CommandError::store(std::move(days.error())));
  std::size_t total = 0;
  for (const std::vector<ChainSnapshot>& day : *days) total += day.size();
  std::vector<ChainSnapshot> snapshots;
  snapshots.reserve(total);
  for (std::vector<ChainSnapshot>& day : *days) {
    std::move(day.begin(), day.end(), std::back_inserter(snapshots));
  }
  return snapshots;
}

std::expected<ChainLoad, CommandError> read_window(const std::filesystem::path& data_dir,
                                                   const SeriesKey& series,
                                                   const ChainRequest& request,
                                                   ChainFetcher* fetcher,
                                                   std::uint64_t days_pulled) {
  auto snapshots = read_back(data_dir, series, request);
  if (!snapshots) return std::unexpected(std::move(snapshots.error()));
  // The request check has passed, so end >= start.
  const auto window_days =
      static_cast<std::uint64_t>(std::int64_t{request.end} - request.start + 1);
  LoadReport report;
  report.days_pulled = days_pulled;
  report.days_cached = window_days - days_pulled;
  if (fetcher != nullptr && days_pulled > 0) report.pulled_from = fetcher->pulled_from();
  return ChainLoad{std::move(*snapshots), std::move(report)};
}

}  // namespace

std::expected<ChainLoad, CommandError> chain_load_task(const ChainRequest& request,
                                                       ChainFetcher* fetcher, std::mutex& load_lock,
                                                       std::atomic<bool>& cancel_flag,
                                                       const std::filesystem::path& data_dir,
                                                       const Channel& progress,
                                                       const UtcClock& clock) {
  const std::lock_guard lock(load_lock);
  cancel_flag.store(false, std::memory_order_relaxed);
  if (auto refusal = check_chain_request(request)) {
    return std::unexpected(CommandError::request(std::move(*refusal)));
  }

  const SeriesKey requested{request.option_root, request.interval_minutes};
  auto missing = scan(data_dir, requested, request);
  if (!missing) return std::unexpected(std::move(missing.error()));
  if (missing->empty()) return read_window(data_dir, requested, request, fetcher, 0);
  if (request.interval_minutes != 1) {
    const SeriesKey one_minute{request.option_root, 1};
    auto missing_one_minute = scan(data_dir, one_minute, request);
    if (!missing_one_minute) return std::unexpected(std::move(missing_one_minute.error()));
    if (missing_one_minute->empty()) return read_window(data_dir, one_minute, request, fetcher, 0);
  }
  if (fetcher == nullptr) return std::unexpected(CommandError::no_source());

  const ChainRequest served = fetcher->served_request(request);
  const SeriesKey served_series{request.option_root, served.interval_minutes};
  auto served_missing = scan(data_dir, served_series, request);
  if (!served_missing) return std::unexpected(std::move(served_missing.error()));
  const std::uint64_t days_total = day_count(*served_missing);
  if (auto accepted = fetcher->check_missing_days(days_total); !accepted) {
    return std::unexpected(std::move(accepted.error()));
  }
  const std::uint64_t batch_days = std::max<std::uint64_t>(fetcher->parallel_days(served), 1);
  const DayBatchLoad load{request, served, *fetcher, data_dir, cancel_flag, progress, clock};
  auto days_done = fetch_missing_days(load, *served_missing, days_total, batch_days);
  if (!days_done) return std::unexpected(std::move(days_done.error()));
  return read_window(data_dir, served_series, request, fetcher, *days_done);
}

}  // namespace kestrune
