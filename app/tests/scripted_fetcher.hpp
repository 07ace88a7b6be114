#pragma once
// A data source for loader tests: answers each day from a market it holds (the synthetic
// generator's, typically), or with a scripted error, a throw, or after a gate the test opens.
// Logs every call, the days fetched, the fetching threads and the most fetches at once.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/chain_fetcher.hpp"

namespace kestrune::testing {

// Holds fetches until the test opens it; the test can wait until one has arrived.
class FetchGate {
 public:
  void open() {
    std::lock_guard guard(lock_);
    open_ = true;
    changed_.notify_all();
  }
  void wait_until_reached() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return reached_; });
  }
  void pass() {
    std::unique_lock guard(lock_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(guard, [&] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool open_ = false;
};

// What one scripted day does instead of answering its market snapshots.
struct DayScript {
  std::optional<CommandError> error;
  bool fault = false;  // throws std::runtime_error("fetch fault on day N")
  FetchGate* gate = nullptr;
  std::latch* meet = nullptr;  // every fetch sharing it waits until all have arrived
  // Answered in place of the market's day (for snapshots of other days, say).
  std::optional<std::vector<ChainSnapshot>> snapshots;
};

class ScriptedFetcher final : public ChainFetcher {
 public:
  explicit ScriptedFetcher(std::vector<ChainSnapshot> market = {}) : market_(std::move(market)) {}

  // Settings, made before the load starts.
  std::function<ChainRequest(const ChainRequest&)> served = [](const ChainRequest& r) { return r; };
  std::uint64_t parallel = 1;
  std::optional<CommandError> count_refusal;
  Source source{Source::Vendor::theta, TerminalVersion::v3};
  std::map<std::int32_t, DayScript> scripts;

  Source pulled_from() const override {
    log("pulled_from");
    return source;
  }

  std::expected<std::vector<ChainSnapshot>, CommandError> fetch(
      const ChainRequest& day_job) const override {
    const std::int32_t day = day_job.start;
    {
      std::lock_guard guard(lock_);
      calls_.push_back("fetch");
      jobs_.push_back(day_job);
      threads_.insert(std::this_thread::get_id());
      peak_ = std::max(peak_, ++running_);
    }
    struct Leave {
      const ScriptedFetcher& self;
      ~Leave() {
        std::lock_guard guard(self.lock_);
        --self.running_;
        ++self.finished_;
        self.finished_changed_.notify_all();
      }
    } leave{*this};
    const auto script = scripts.find(day);
    if (script == scripts.end()) return market_day(day);
    if (script->second.gate != nullptr) script->second.gate->pass();
    if (script->second.meet != nullptr) script->second.meet->arrive_and_wait();
    if (script->second.fault) {
      throw std::runtime_error("fetch fault on day " + std::to_string(day));
    }
    if (script->second.error) return std::unexpected(*script->second.error);
    if (script->second.snapshots) return *script->second.snapshots;
    return market_day(day);
  }

  ChainRequest served_request(const ChainRequest& request) override {
    log("served_request");
    return served(request);
  }

  std::expected<void, CommandError> check_missing_days(std::uint64_t days) override {
    log("check_missing_days");
    checked_days_ = days;
    if (count_refusal) return std::unexpected(*count_refusal);
    return {};
  }

  std::uint64_t parallel_days(const ChainRequest& served_request) override {
    log("parallel_days");
    parallel_asked_with_ = served_request;
    return parallel;
  }

  // The calls so far, by name, in order.
  std::vector<std::string> calls() const {
    std::lock_guard guard(lock_);
    return calls_;
  }
  // The fetched days, sorted.
  std::vector<std::int32_t> fetched_days() const {
    std::lock_guard guard(lock_);
    std::vector<std::int32_t> days;
    for (const ChainRequest& job : jobs_) days.push_back(job.start);
    std::sort(days.begin(), days.end());
    return days;
  }
  std::vector<ChainRequest> jobs() const {
    std::lock_guard guard(lock_);
    return jobs_;
  }
  std::set<std::thread::id> fetch_threads() const {
    std::lock_guard guard(lock_);
    return threads_;
  }
  int peak_concurrency() const {
    std::lock_guard guard(lock_);
    return peak_;
  }
  // Fetches that have returned or thrown.
  int finished_fetches() const {
    std::lock_guard guard(lock_);
    return finished_;
  }
  void wait_until_finished(int fetches) const {
    std::unique_lock guard(lock_);
    finished_changed_.wait(guard, [&] { return finished_ >= fetches; });
  }
  std::optional<std::uint64_t> checked_days() const { return checked_days_; }
  std::optional<ChainRequest> parallel_asked_with() const { return parallel_asked_with_; }

  // The market's snapshots of one day, as a fetch answers them.
  std::vector<ChainSnapshot> market_day(std::int32_t day) const {
    std::vector<ChainSnapshot> snapshots;
    for (const ChainSnapshot& snapshot : market_) {
      if (snapshot.day == day) snapshots.push_back(snapshot);
    }
    return snapshots;
  }

 private:
  void log(std::string name) const {
    std::lock_guard guard(lock_);
    calls_.push_back(std::move(name));
  }

  std::vector<ChainSnapshot> market_;
  mutable std::mutex lock_;
  mutable std::vector<std::string> calls_;
  mutable std::vector<ChainRequest> jobs_;
  mutable std::set<std::thread::id> threads_;
  mutable int running_ = 0;
  mutable int peak_ = 0;
  mutable int finished_ = 0;
  mutable std::condition_variable finished_changed_;
  std::optional<std::uint64_t> checked_days_;
  std::optional<ChainRequest> parallel_asked_with_;
};

}  // namespace kestrune::testing
