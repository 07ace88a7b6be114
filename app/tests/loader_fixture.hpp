#pragma once
// A load against the real day cache in a fresh data folder: the load lock and cancel flag a
// load shares, a recording progress channel, a fixed clock, and the expected shape of a chain
// read back from the cache.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/chain_loader.hpp"
#include "app/tests/recording_channel.hpp"
#include "engine/synth.hpp"
#include "files/testing/temp_folder.hpp"
#include "store/cache_layout.hpp"

namespace kestrune::testing {

// 2024-03-15 10:00 US Eastern (EDT): day 19797, so the cache keeps every day to 19796.
inline constexpr std::int64_t kFriday10am = 1710511200;
inline constexpr std::int32_t kFriday = 19797;
// Monday 2024-01-08: windows from here lie well before the clock's threshold.
inline constexpr std::int32_t kJan8 = 19730;

// A chain request over [start, end] with the usual session; prices from the request, not the
// market, so rate and dividend stand out.
inline ChainRequest chain_request(std::int32_t start, std::int32_t end,
                                  std::uint16_t interval = 5) {
  ChainRequest request;
  request.option_root = "SPXW";
  request.underlying = {Underlying::Kind::index, "SPX"};
  request.start = start;
  request.end = end;
  request.interval_minutes = interval;
  request.max_dte = 30;
  request.session_start_minute = 570;
  request.session_end_minute = 960;
  request.rate = 0.0525;
  request.dividend_yield = 0.0125;
  return request;
}

// A small market from `start` on (weekdays only), at `bar_minutes`.
inline std::vector<ChainSnapshot> market(std::int32_t start, std::uint64_t sessions,
                                         std::uint16_t bar_minutes = 5,
                                         std::uint64_t expiries_ahead = 3) {
  SynthConfig config;
  config.start_date = start;
  config.sessions = sessions;
  config.bar_minutes = bar_minutes;
  config.strikes_each_side = 3;
  config.expiries_ahead = expiries_ahead;
  return generate_synthetic_market(config);
}

// The snapshots as the cache reads them back for `request`: quotes in file order (expiry,
// strike, puts first), the request's rate and dividend.
inline std::vector<ChainSnapshot> as_read_back(std::vector<ChainSnapshot> snapshots,
                                               const ChainRequest& request) {
  for (ChainSnapshot& snapshot : snapshots) {
    std::stable_sort(snapshot.quotes.begin(), snapshot.quotes.end(),
                     [](const OptionQuote& a, const OptionQuote& b) {
                       if (a.expiry != b.expiry) return a.expiry < b.expiry;
                       if (a.strike != b.strike) return a.strike < b.strike;
                       return a.right == OptionType::put && b.right == OptionType::call;
                     });
    snapshot.rate = request.rate;
    snapshot.dividend_yield = request.dividend_yield;
  }
  return snapshots;
}

inline std::vector<ChainSnapshot> days_of(const std::vector<ChainSnapshot>& snapshots,
                                          std::int32_t first, std::int32_t last) {
  std::vector<ChainSnapshot> kept;
  for (const ChainSnapshot& snapshot : snapshots) {
    if (snapshot.day >= first && snapshot.day <= last) kept.push_back(snapshot);
  }
  return kept;
}

inline std::vector<std::uint16_t> minutes_of_day(const std::vector<ChainSnapshot>& snapshots,
                                                 std::int32_t day) {
  std::vector<std::uint16_t> minutes;
  for (const ChainSnapshot& snapshot : snapshots) {
    if (snapshot.day == day) minutes.push_back(snapshot.minute);
  }
  return minutes;
}

inline std::string batch_message(std::uint64_t done, std::uint64_t total, std::int32_t date) {
  return "{\"days_done\":" + std::to_string(done) + ",\"days_total\":" + std::to_string(total) +
         ",\"date\":" + std::to_string(date) + "}";
}

class LoaderTest : public ::testing::Test {
 protected:
  std::expected<ChainLoad, CommandError> load(const ChainRequest& request, ChainFetcher* fetcher) {
    return chain_load_task(
        request, fetcher, load_lock, cancel_flag, data.path(), progress.channel(),
        [this] { return now.load(); }, before_read_back);
  }

  std::filesystem::path day_file(std::int32_t day, std::uint16_t interval = 5,
                                 const std::string& root = "SPXW") const {
    return *day_file_path(data.path(), SeriesKey{root, interval}, day);
  }

  // Day files present in a series folder, by name.
  std::vector<std::string> files_in(std::uint16_t interval, const std::string& root = "SPXW") {
    std::vector<std::string> names;
    const std::filesystem::path folder =
        data.path() / "chains" / root / (std::to_string(interval) + "m");
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder data;
  std::mutex load_lock;
  std::atomic<bool> cancel_flag = false;
  RecordingChannel progress;
  std::atomic<std::int64_t> now = kFriday10am;
  ReadBackHook before_read_back;  // what happens to the cache just before each read-back
};

}  // namespace kestrune::testing
