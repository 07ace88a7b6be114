#pragma once
// The state every command shares. Built once before the first call and alive until the
// process ends; handles that blocking jobs need are shared pointers they can clone.
// Lock rules: `current_chain`'s lock is never held together with another lock; the locks of
// the stores and `load_lock` guard no data, only the read-modify-write of their files and the
// one-at-a-time running of loads.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "app/endpoints.hpp"
#include "app/loaded_chain.hpp"

namespace kestrune {

struct StrategyStore {
  std::filesystem::path path;  // "strategies.json" in the data folder
  std::mutex lock;
};

struct SettingsStore {
  std::filesystem::path path;  // "data-settings.json" in the data folder
  std::mutex lock;
};

// The optional loaded chain behind its lock. Replaced whole, never edited in place.
class CurrentChain {
 public:
  // Puts a newly loaded chain in place and hands back the chain it replaces, so that the
  // caller frees it outside the lock, when it suits (load_chain answers the page first).
  std::optional<LoadedChain> replace(LoadedChain chain);

  // Calls `read` with the optional chain while holding the lock; keep it short.
  template <class F>
  auto read(F&& read) const {
    std::lock_guard guard(lock_);
    return std::forward<F>(read)(std::as_const(chain_));
  }

 private:
  mutable std::mutex lock_;
  std::optional<LoadedChain> chain_;
};

struct AppState {
  std::shared_ptr<const std::filesystem::path> data_dir;
  std::shared_ptr<const Endpoints> endpoints;
  std::shared_ptr<StrategyStore> strategy_store;
  std::shared_ptr<SettingsStore> settings_store;
  std::shared_ptr<std::mutex> load_lock;
  std::shared_ptr<std::atomic<bool>> cancel_flag;  // relaxed: it carries no data
  CurrentChain current_chain;
};

// The state for this data folder and these services. Reads and creates nothing on disk.
std::unique_ptr<AppState> make_app_state(std::filesystem::path data_dir,
                                         Endpoints endpoints = product_endpoints());

}  // namespace kestrune
