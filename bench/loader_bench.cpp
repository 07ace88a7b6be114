// The chain loader against references measured in the same run.
//
//   build/release/bench/loader_bench
//
// 1. A warm load of the year market (5-minute bars, 252 sessions) from the cache, no source:
//    chain_load_task against day_files_in_range + read_cached_days of the same files, median of
//    21 each, alternated. Goal: ratio <= 1.1.
//    The load_chain command over the same cache (source cache) through the in-process host,
//    answer and chain swap included, against chain_load_task alone while the previous chain is
//    still held (as inside the command), alternated in the same way. Goal: ratio <= 1.1.
// 2. A cold load of 64 small days from a source that takes 50 ms a day, at parallel_days 8
//    and 1. Goal at 8: wall time <= 1.25 x days x latency / 8.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/chain_loader.hpp"
#include "app/tests/fake_host.hpp"
#include "bench/median.hpp"
#include "bench/year_cache.hpp"
#include "json/parse.hpp"
#include "store/missing_day_ranges.hpp"
#include "store/read_cached_days.hpp"

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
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

// load_chain's arguments for the window of `request`, from the cache alone.
json::Value cache_load_args(const ChainRequest& request) {
  const std::string text = R"({"source":{"vendor":"cache"},"request":{"option_root":"SPXW",)"
                           R"("underlying":{"kind":"index","symbol":"SPX"},"start":)" +
                           std::to_string(request.start) + R"(,"end":)" +
                           std::to_string(request.end) + R"(,"interval_minutes":)" +
                           std::to_string(request.interval_minutes) + R"(,"max_dte":)" +
                           std::to_string(request.max_dte) +
                           R"(,"session_start_minute":570,"session_end_minute":960,"rate":0.04,)"
                           R"("dividend_yield":0},"onProgress":{"__channel":1}})";
  auto args = json::parse(text);
  if (!args) throw std::runtime_error("bad load_chain arguments");
  return std::move(*args);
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
  const auto time_scan = [&] {
    const auto start = Clock::now();
    auto missing = missing_day_ranges(folder.path(), SeriesKey{"SPXW", 5}, request.max_dte, 570,
                                      960, request.start, request.end);
    const double seconds = seconds_since(start);
    if (!missing || !missing->empty()) throw std::runtime_error("scan failed");
    return seconds;
  };
  // The loader as it runs inside the command: the chain of the previous load is still held.
  std::optional<ChainLoad> held;
  const auto time_loader_holding = [&] {
    const auto start = Clock::now();
    auto loaded =
        chain_load_task(request, nullptr, load.lock, load.cancel, folder.path(), load.progress);
    const double seconds = seconds_since(start);
    if (!loaded || loaded_quotes(loaded->snapshots) == 0) throw std::runtime_error("load failed");
    held = std::move(*loaded);
    return seconds;
  };
  testing::FakeHost host(folder.path());
  const json::Value args = cache_load_args(request);
  // The command frees the chain it replaces after answering, on its pool thread: an untimed
  // read after it lets that finish, or whatever is timed next shares the machine with it (and
  // read 20-30 % slower).
  const auto time_command = [&] {
    const auto start = Clock::now();
    const testing::Reply reply = host.call("load_chain", args);
    const double seconds = seconds_since(start);
    if (!reply.ok) throw std::runtime_error("load_chain failed");
    time_reader();
    return seconds;
  };
  time_loader();
  time_reader();
  time_loader_holding();
  time_command();
  std::vector<double> loader;
  std::vector<double> reader;
  std::vector<double> scan;
  std::vector<double> holding;
  std::vector<double> command;
  for (int i = 0; i < 21; ++i) {
    loader.push_back(time_loader());
    reader.push_back(time_reader());
    scan.push_back(time_scan());
    // Every other round runs the command first, so neither always meets the heap the other
    // has just left.
    if (i % 2 == 1) command.push_back(time_command());
    holding.push_back(time_loader_holding());
    if (i % 2 == 0) command.push_back(time_command());
  }
  const double ratio = median(loader) / median(reader);
  std::printf(
      "warm year load: %zu snapshots, loader %.1f ms, reader %.1f ms, ratio %.3f "
      "(goal <= 1.1) %s; the loader's scan alone %.1f ms\n",
      market.size(), median(loader) * 1e3, median(reader) * 1e3, ratio,
      ratio <= 1.1 ? "met" : "MISSED", median(scan) * 1e3);
  const double command_ratio = median(command) / median(holding);
  std::printf(
      "load_chain through the in-process host: %.1f ms; against the loader alone beside a held "
      "chain (%.1f ms) %.3f (goal <= 1.1) %s; against the plain loader above %.3f\n",
      median(command) * 1e3, median(holding) * 1e3, command_ratio,
      command_ratio <= 1.1 ? "met" : "MISSED", median(command) / median(loader));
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

  // The same load from a source without latency shows what storing the days costs alone.
  const auto cold_load = [&](std::uint64_t parallel, std::chrono::milliseconds latency) {
    BenchFolder folder("cold-" + std::to_string(parallel) + "-" + std::to_string(latency.count()));
    SlowSource source(market, latency, parallel);
    Load load;
    const auto start = Clock::now();
    auto loaded =
        chain_load_task(request, &source, load.lock, load.cancel, folder.path(), load.progress);
    const double seconds = seconds_since(start);
    if (!loaded || loaded->report.days_pulled != kDays) throw std::runtime_error("load failed");
    return seconds;
  };
  const double stored_alone = cold_load(8, std::chrono::milliseconds{0});
  std::printf(
      "cold load of %d days (%zu quotes a trading day) from a source without latency: "
      "%.0f ms\n",
      kDays, loaded_quotes(market) / config.sessions, stored_alone * 1e3);
  for (std::uint64_t parallel : {8u, 1u}) {
    const double seconds = cold_load(parallel, kLatency);
    const double ideal = kDays * 0.050 / static_cast<double>(parallel);
    std::printf(
        "cold load, 50 ms a day, parallel_days %llu: %.0f ms, %.3f of days x latency / "
        "parallel_days",
        static_cast<unsigned long long>(parallel), seconds * 1e3, seconds / ideal);
    if (parallel == 8) {
      std::printf(" (goal <= 1.25) %s; less the load without latency %.3f",
                  seconds <= 1.25 * ideal ? "met" : "MISSED", (seconds - stored_alone) / ideal);
    }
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
