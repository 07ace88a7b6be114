#pragma once
// Back-tests and sweeps on the chain the last load left in memory. A run checks the strategy's
// underlying against the chain, takes its own reference to the snapshot list and keeps using
// it even when a later load replaces the chain. The chain's option root, not the strategy,
// decides the settlement.

#include <expected>
#include <string_view>

#include "app/app_state.hpp"
#include "app/command_error.hpp"
#include "engine/result.hpp"
#include "engine/strategy.hpp"
#include "engine/sweep.hpp"

namespace kestrune {

struct LoadedRun {
  SnapshotList snapshots;
  bool am_settlement = false;  // the root is SPX, NDX or RUT
};

// no_chain, or underlying_mismatch unless the trimmed, upper-cased underlying equals the
// chain's underlying or its option root (both upper-cased, not trimmed).
std::expected<LoadedRun, CommandError> check_loaded_underlying(
    const AppState& state, std::string_view strategy_underlying);

// The strategy's own config with the settlement the chain's root calls for.
BacktestConfig loaded_run_config(const BacktestConfig& config, bool am_settlement);

std::expected<BacktestResult, CommandError> loaded_backtest_task(const StrategySpec& spec,
                                                                 const LoadedRun& run);
std::expected<SweepResult, CommandError> loaded_sweep_task(const SweepSpec& sweep,
                                                           const LoadedRun& run);

}  // namespace kestrune
