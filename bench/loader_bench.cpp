// The chain loader against references measured in the same run.
//
//   build/release/bench/loader_bench
//
// 1. A warm load of the year market (5-minute bars, 252 sessions) from the cache, no source:
//    chain_load_task against day_files_in_range + read_cached_days of the same files, median of
//    7 each, alternated. Goal: ratio <= 1.1.
// 2. A cold load of 64 small days from a source that takes 50 ms a day, at parallel_days 8
//    and 1. Goal at 8: wall time <= 1.25 x days x latency / 8.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/chain_loader.hpp"
#include "bench/year_cache.hpp"
#include "store/read_cached_days.hpp"

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

class BenchFolder {
 public:
  explicit BenchFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() /
              ("kestrune-loader-bench-" + std::to_string(::getpid()) + "-" + name)) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~BenchFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

ChainRequest window_request(const std::vector<ChainSnapshot>& market, std::uint16_t interval) {
  ChainRequest request;
  request.option_root = "SPXW";
  request.underlying = {Underlying::Kind::index, "SPX"};
  request.start = market.front().day;
  request.end = market.back().day;
  request.interval_minutes = interval;
  request.max_dte = kBenchMaxDte;
  request.session_start_minute = 570;
  request.session_end_minute = 960;
  request.rate = 0.04;
  return request;
}

struct Load {
  std::mutex lock;
  std::atomic<bool> cancel = false;
  Channel progress{1, [](std::string) {}};
};

std::size_t loaded_quotes(const std::vector<ChainSnapshot>& snapshots) {
  std::size_t quotes = 0;
  for (const ChainSnapshot& snapshot : snapshots) quotes += snapshot.quotes.size();
  return quotes;
}

void warm_year_load() {
  BenchFolder folder("year");
  const std::vector<ChainSnapshot> market = rounded_market(year_config());
  write_series(folder.path(), SeriesKey{"SPXW", 5}, market);
  const ChainRequest request = window_request(market, 5);
  const DayReadRequest read{request.max_dte, 570, 960, request.rate, 0, false, 5};
  Load load;

  const auto time_loader = [&] {
    const auto start = Clock::now();
    auto loaded =
        chain_load_task(request, nullptr, load.lock, load.cancel, folder.path(), load.progress);
    const double seconds = seconds_since(start);
    if (!loaded || loaded_quotes(loaded->snapshots) == 0) throw std::runtime_error("load failed");
    return seconds;
  };
  const auto time_reader = [&] {
    const auto start = Clock::now();
    auto files =
        day_files_in_range(folder.path(), SeriesKey{"SPXW", 5}, request.start, request.end);
    auto days = read_cached_days(*files, read);
    const double seconds = seconds_since(start);
    if (!days) throw std::runtime_error("read failed");
    return seconds;
  };
  time_loader();
  time_reader();
  std::vector<double> loader;
  std::vector<double> reader;
  for (int i = 0; i < 7; ++i) {
    loader.push_back(time_loader());
    reader.push_back(time_reader());
  }
  const double ratio = median(loader) / median(reader);
  std::printf(
      "warm year load: %zu snapshots, loader %.1f ms, reader %.1f ms, ratio %.3f (goal <= 1.1) "
      "%s\n",
      market.size(), median(loader) * 1e3, median(reader) * 1e3, ratio,
      ratio <= 1.1 ? "met" : "MISSED");
}

// Answers each day from a prepared market after a fixed latency, as a remote service would.
class SlowSource final : public ChainFetcher {
 public:
  SlowSource(const std::vector<ChainSnapshot>& market, std::chrono::milliseconds latency,
             std::uint64_t parallel)
      : market_(market), latency_(latency), parallel_(parallel) {}

  Source pulled_from() const override { return Source{Source::Vendor::databento}; }
  std::expected<std::vector<ChainSnapshot>, CommandError> fetch(
      const ChainRequest& day_job) const override {
    std::this_thread::sleep_for(latency_);
    std::vector<ChainSnapshot> day;
    for (const ChainSnapshot& snapshot : market_) {
      if (snapshot.day == day_job.start) day.push_back(snapshot);
    }
    return day;
  }
  ChainRequest served_request(const ChainRequest& request) override { return request; }
  std::uint64_t parallel_days(const ChainRequest&) override { return parallel_; }

 private:
  const std::vector<ChainSnapshot>& market_;
  std::chrono::milliseconds latency_;
  std::uint64_t parallel_;
};

void cold_loads() {
  constexpr std::chrono::milliseconds kLatency{50};
  constexpr int kDays = 64;
  SynthConfig config;
  config.start_date = 19723;  // 2024-01-01
  config.sessions = 46;       // the weekdays of 64 calendar days
  config.bar_minutes = 30;
  config.strikes_each_side = 9;
  config.expiries_ahead = 3;
  const std::vector<ChainSnapshot> market = rounded_market(config);
  ChainRequest request = window_request(market, 30);
  request.end = request.start + kDays - 1;

  for (std::uint64_t parallel : {8u, 1u}) {
    BenchFolder folder("cold-" + std::to_string(parallel));
    SlowSource source(market, kLatency, parallel);
    Load load;
    const auto start = Clock::now();
    auto loaded =
        chain_load_task(request, &source, load.lock, load.cancel, folder.path(), load.progress);
    const double seconds = seconds_since(start);
    if (!loaded || loaded->report.days_pulled != kDays) throw std::runtime_error("load failed");
    const double bound = 1.25 * kDays * 0.050 / static_cast<double>(parallel);
    std::printf(
        "cold load of %d days (%zu quotes a trading day), 50 ms a day, parallel_days %llu: "
        "%.0f ms, %.3f of days x latency / parallel_days",
        kDays, loaded_quotes(loaded->snapshots) / config.sessions,
        static_cast<unsigned long long>(parallel), seconds * 1e3,
        seconds / (kDays * 0.050 / static_cast<double>(parallel)));
    if (parallel == 8) std::printf(" (goal <= 1.25) %s", seconds <= bound ? "met" : "MISSED");
    std::printf("\n");
  }
}

}  // namespace
}  // namespace kestrune

int main() {
  std::printf("cores: %u\n", std::thread::hardware_concurrency());
  kestrune::warm_year_load();
  kestrune::cold_loads();
}
