#pragma once
// The blocking work of load_chain: the window of one request from the day cache, the days the
// cache lacks fetched through the load's data source and stored first, then the whole window
// read back from the cache, so every chain reaches the engine in its cached form.

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "app/call.hpp"
#include "app/chain_fetcher.hpp"
#include "app/loaded_chain.hpp"
#include "app/utc_clock.hpp"

namespace kestrune {

struct ChainLoad {
  std::vector<ChainSnapshot> snapshots;  // the window, days ascending
  LoadReport report;
};

// Runs just before each read-back, once its round's scans and fetches are done: tests change the
// cache there, as another process may.
using ReadBackHook = std::function<void()>;

// Takes `load_lock` for the whole load (waiting for another load), then clears `cancel_flag`,
// which it reads once before each batch of days. `fetcher` is none for a load from the cache
// alone. Progress goes to `progress`; `clock` gives today for the cache's recent-day rule.
// A fault (here or in a day thread) is thrown, with the lock released.
std::expected<ChainLoad, CommandError> chain_load_task(
    const ChainRequest& request, ChainFetcher* fetcher, std::mutex& load_lock,
    std::atomic<bool>& cancel_flag, const std::filesystem::path& data_dir, const Channel& progress,
    const UtcClock& clock = system_utc_seconds, const ReadBackHook& before_read_back = {});

}  // namespace kestrune
