#include "app/chain_loader.hpp"

#include <algorithm>
#include <limits>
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

// The days of the union of `ranges`: a day fetched in two rounds is one day of the chain.
std::uint64_t distinct_day_count(std::vector<DayRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const DayRange& a, const DayRange& b) { return a.first < b.first; });
  std::uint64_t days = 0;
  std::int64_t counted_to = std::numeric_limits<std::int64_t>::min();
  for (const DayRange& range : ranges) {
    const std::int64_t from = std::max<std::int64_t>(range.first, counted_to + 1);
    if (from > range.last) continue;
    days += static_cast<std::uint64_t>(range.last - from + 1);
    counted_to = range.last;
  }
  return days;
}

// Everything one load works with besides its lock.
struct LoadInputs {
  const ChainRequest& request;
  ChainFetcher* fetcher;
  const std::filesystem::path& data_dir;
  const std::atomic<bool>& cancel_flag;
  const Channel& progress;
  const UtcClock& clock;
  const ReadBackHook& before_read_back;
};

// What the rounds of one load have done so far.
struct LoadTally {
  std::uint64_t days_done = 0;   // for progress: a day fetched again counts again
  std::vector<DayRange> pulled;  // every round's fetched ranges
};

// How often one load goes round scan, fetch and read-back. A day met damaged at the read-back
// (now removed), rewritten meanwhile by another process for less than this request, or whose
// file vanished, is fetched again in the next round; a day that keeps failing ends the load
// rather than hold it.
constexpr int kLoadRounds = 3;

// The window read back from `series`, cut to the request and thinned to its grid when the
// series is finer. Every day of the window is one the load counts as served, and so must be
// read back, but for the fetched days in `not_kept`, which the cache did not keep.
std::expected<CachedDays, CommandError> read_back(const LoadInputs& load, const SeriesKey& series,
                                                  std::span<const std::int32_t> not_kept = {}) {
  const ChainRequest& request = load.request;
  auto files = day_files_in_range(load.data_dir, series, request.start, request.end);
  if (!files) return std::unexpected(CommandError::store(std::move(files.error())));
  std::erase_if(*files, [&](const DayFile& file) {
    return std::binary_search(not_kept.begin(), not_kept.end(), file.day);
  });
  if (load.before_read_back) load.before_read_back();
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
  return std::move(*days);
}

// One round: the scans, the fetch of what the served series lacks (counting on from the
// tally's), and the read-back from the series chosen.
std::expected<CachedDays, CommandError> load_round(const LoadInputs& load, LoadTally& tally) {
  const ChainRequest& request = load.request;
  const SeriesKey requested{request.option_root, request.interval_minutes};
  auto missing = scan(load.data_dir, requested, request);
  if (!missing) return std::unexpected(std::move(missing.error()));
  if (missing->empty()) return read_back(load, requested);
  if (request.interval_minutes != 1) {
    const SeriesKey one_minute{request.option_root, 1};
    auto missing_one_minute = scan(load.data_dir, one_minute, request);
    if (!missing_one_minute) return std::unexpected(std::move(missing_one_minute.error()));
    if (missing_one_minute->empty()) return read_back(load, one_minute);
  }
  if (load.fetcher == nullptr) return std::unexpected(CommandError::no_source());
  ChainFetcher& fetcher = *load.fetcher;

  const ChainRequest served = fetcher.served_request(request);
  const SeriesKey served_series{request.option_root, served.interval_minutes};
  auto served_missing = scan(load.data_dir, served_series, request);
  if (!served_missing) return std::unexpected(std::move(served_missing.error()));
  const std::uint64_t days_missing = day_count(*served_missing);
  if (auto accepted = fetcher.check_missing_days(days_missing); !accepted) {
    return std::unexpected(std::move(accepted.error()));
  }
  const std::uint64_t batch_days = std::max<std::uint64_t>(fetcher.parallel_days(served), 1);
  const DayBatchLoad batches{request,          served,        fetcher,   load.data_dir,
                             load.cancel_flag, load.progress, load.clock};
  auto fetched = fetch_missing_days(batches, *served_missing, tally.days_done,
                                    tally.days_done + days_missing, batch_days);
  if (!fetched) return std::unexpected(std::move(fetched.error()));
  tally.days_done = fetched->days_done;
  tally.pulled.insert(tally.pulled.end(), served_missing->begin(), served_missing->end());
  return read_back(load, served_series, fetched->not_kept);
}

ChainLoad loaded_chain(std::vector<std::vector<ChainSnapshot>> days, const ChainRequest& request,
                       ChainFetcher* fetcher, std::uint64_t days_pulled) {
  std::size_t total = 0;
  for (const std::vector<ChainSnapshot>& day : days) total += day.size();
  std::vector<ChainSnapshot> snapshots;
  snapshots.reserve(total);
  for (std::vector<ChainSnapshot>& day : days) {
    std::move(day.begin(), day.end(), std::back_inserter(snapshots));
  }
  // The request check has passed, so end >= start. A day fetched again in a later round
  // counts once in days_pulled: the chain holds it once.
  const auto window_days =
      static_cast<std::uint64_t>(std::int64_t{request.end} - request.start + 1);
  LoadReport report;
  report.days_pulled = days_pulled;
  report.days_cached = window_days - std::min(days_pulled, window_days);
  if (fetcher != nullptr && days_pulled > 0) report.pulled_from = fetcher->pulled_from();
  return ChainLoad{std::move(snapshots), std::move(report)};
}

}  // namespace

std::expected<ChainLoad, CommandError> chain_load_task(
    const ChainRequest& request, ChainFetcher* fetcher, std::mutex& load_lock,
    std::atomic<bool>& cancel_flag, const std::filesystem::path& data_dir, const Channel& progress,
    const UtcClock& clock, const ReadBackHook& before_read_back) {
  const std::lock_guard lock(load_lock);
  cancel_flag.store(false, std::memory_order_relaxed);
  if (auto refusal = check_chain_request(request)) {
    return std::unexpected(CommandError::request(std::move(*refusal)));
  }
  const LoadInputs load{request, fetcher, data_dir, cancel_flag, progress, clock, before_read_back};
  LoadTally tally;
  for (int round = 1;; ++round) {
    auto cached = load_round(load, tally);
    if (!cached) return std::unexpected(std::move(cached.error()));
    if (cached->unserved.empty()) {
      return loaded_chain(std::move(cached->days), request, fetcher,
                          distinct_day_count(std::move(tally.pulled)));
    }
    // Without a source a day whose file is gone (removed as damaged, or vanished) cannot come
    // back in this load: the answer names it.
    const auto removed = std::find_if(cached->unserved.begin(), cached->unserved.end(),
                                      [](const UnservedDay& day) { return day.removed; });
    if (fetcher == nullptr && removed != cached->unserved.end()) {
      return std::unexpected(CommandError::store(std::move(removed->reason)));
    }
    if (round == kLoadRounds) {
      return std::unexpected(CommandError::store(std::move(cached->unserved.front().reason)));
    }
  }
}

}  // namespace kestrune
