/*
 * Builds the shared state and swaps the loaded chain. make_app_state puts each store's file under
 * the data folder and wraps each handle in a shared pointer that pool jobs can copy. replace
 * exchanges the chain under its lock and returns the old one.
 */
#include "app/app_state.hpp"

#include <utility>

namespace kestrune {

std::optional<LoadedChain> CurrentChain::replace(LoadedChain chain) {
  std::lock_guard guard(lock_);
  std::optional<LoadedChain> previous = std::exchange(chain_, std::move(chain));
  return previous;
}

std::unique_ptr<AppState> make_app_state(std::filesystem::path data_dir, Endpoints endpoints) {
  auto state = std::make_unique<AppState>();
  state->endpoints = std::make_shared<const Endpoints>(std::move(endpoints));
  state->strategy_store = std::make_shared<StrategyStore>();
  state->strategy_store->path = data_dir / "strategies.json";
  state->settings_store = std::make_shared<SettingsStore>();
  state->settings_store->path = data_dir / "data-settings.json";
  // The folder is moved only here, after both store paths were built from it, because a moved-from
  // path cannot be relied on.
  state->data_dir = std::make_shared<const std::filesystem::path>(std::move(data_dir));
  state->load_lock = std::make_shared<std::mutex>();
  state->cancel_flag = std::make_shared<std::atomic<bool>>(false);
  return state;
}

}  // namespace kestrune
