/*
 * Splits the snapshots into per-day buckets of pointers, takes the series write lock once, and
 * runs one job per day through run_day_jobs. Each job sorts its bucket by minute, drops a day
 * after the threshold whose session is incomplete, fills a DayMeta and writes the day file under
 * the shared lock. The jobs share `buckets`, `written` and the lock, and each job touches only its
 * own index. Once all jobs end, the set slots of `written` give the written days in ascending
 * order.
 */
#include "store/write_cached_days.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "files/replace_file.hpp"
#include "store/cache_layout.hpp"
#include "store/day_file_writer.hpp"
#include "store/day_jobs.hpp"
#include "store/day_meta.hpp"
#include "store/series_write_lock.hpp"

namespace kestrune {
namespace {

using Bucket = std::vector<const ChainSnapshot*>;

// One bucket of pointers per day of the range; nothing is copied.
std::vector<Bucket> day_buckets(std::int32_t first, std::int32_t last,
                                std::span<const ChainSnapshot> snapshots) {
  // An empty or reversed range gives no buckets, and the caller then answers an empty list without
  // taking the lock.
  if (last < first) return {};
  // The difference is computed in 64 bits so that a wide int32 range cannot overflow; first = kDay
  // and last = kDay + 2 give 3 buckets.
  std::vector<Bucket> buckets(static_cast<std::size_t>(std::int64_t{last} - first + 1));
  for (const ChainSnapshot& snapshot : snapshots) {
    if (snapshot.day < first || snapshot.day > last) continue;
    // The pointers refer into the caller's span, so the snapshots must outlive the call.
    buckets[static_cast<std::size_t>(std::int64_t{snapshot.day} - first)].push_back(&snapshot);
  }
  return buckets;
}

// The minute of the session's last bar on the interval grid counted from its start: a recent
// day is complete once it holds a snapshot at or after it. Interval 0 counts as 1.
std::uint16_t last_bar_minute(std::uint16_t session_start, std::uint16_t session_end,
                              std::uint16_t interval) {
  // Worked example with start 570 and end 960: the length is 390. Interval 5 gives 390 % 5 = 0, so
  // 960; interval 60 gives 30, so 930; interval 0 uses step 1, so 960.
  const auto step = std::max<std::uint16_t>(interval, 1);
  const auto length = static_cast<std::uint16_t>(session_end - session_start);
  return static_cast<std::uint16_t>(session_end - static_cast<std::uint16_t>(length % step));
}

bool complete_session(const Bucket& bucket, const SeriesKey& key, const Coverage& coverage) {
  // back() is the latest bar only because each job sorts its bucket by minute before calling this.
  return !bucket.empty() && bucket.back()->minute >= last_bar_minute(coverage.session_start_minute,
                                                                     coverage.session_end_minute,
                                                                     key.interval_minutes);
}

}  // namespace

std::expected<std::vector<std::int32_t>, StoreError> write_cached_days(
    const std::filesystem::path& data_dir, const SeriesKey& key, std::string_view underlying,
    const Coverage& coverage, std::int32_t first, std::int32_t last,
    std::span<const ChainSnapshot> snapshots, std::int32_t threshold) {
  std::vector<Bucket> buckets = day_buckets(first, last, snapshots);
  if (buckets.empty()) return std::vector<std::int32_t>{};
  // The first day's path supplies the series folder and the lock's temporary path, and a bad key
  // fails here before anything is created.
  auto first_path = day_file_path(data_dir, key, first);
  if (!first_path) return std::unexpected(std::move(first_path.error()));
  // One lock for the call: its days are distinct files, written in parallel.
  auto lock =
      SeriesWriteLock::acquire(first_path->parent_path(), sibling_path(*first_path, "writing"));
  if (!lock) return std::unexpected(std::move(lock.error()));
  // Maps a job index back to its day through 64-bit arithmetic.
  const auto day_at = [first](std::uint64_t i) {
    return static_cast<std::int32_t>(std::int64_t{first} + static_cast<std::int64_t>(i));
  };
  // std::vector<bool> packs its slots into shared bits, so parallel jobs writing it would race;
  // with char, each slot is its own byte.
  std::vector<char> written(buckets.size(), 0);  // one slot per job, so no lock
  auto wrote =
      run_day_jobs(buckets.size(), [&](std::uint64_t i) -> std::expected<void, StoreError> {
        const std::int32_t day = day_at(i);
        Bucket& bucket = buckets[i];
        std::sort(bucket.begin(), bucket.end(), [](const ChainSnapshot* a, const ChainSnapshot* b) {
          return a->minute < b->minute;
        });
        // A skipped day returns success without setting its slot, so it is absent from the answer.
        if (day > threshold && !complete_session(bucket, key, coverage)) return {};
        DayMeta meta;
        meta.date = day;
        meta.option_root = key.option_root;
        meta.underlying = std::string(underlying);
        meta.interval_minutes = key.interval_minutes;
        meta.coverage = coverage;
        meta.bars = bucket.size();
        for (const ChainSnapshot* snapshot : bucket) meta.quotes += snapshot->quotes.size();
        auto path = day_file_path(data_dir, key, day);
        if (!path) return std::unexpected(std::move(path.error()));
        auto file = write_day_file(*lock, *path, meta, bucket);
        // The slot is set only when the file was written, so a failed day is never listed.
        written[i] = file.has_value();
        return file;
      });
  // On failure, only the error is returned, and files that other jobs already wrote stay on disk.
  if (!wrote) return std::unexpected(std::move(wrote.error()));
  std::vector<std::int32_t> days;
  // Scanning in index order yields the days in ascending order.
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i]) days.push_back(day_at(i));
  }
  return days;
}

}  // namespace kestrune
