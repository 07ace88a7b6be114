/*
 * Checks a strategy's underlying against the chain held in AppState's current_chain, copying the
 * chain's names and snapshot reference under read access. It then runs a backtest or a sweep on
 * those snapshots with the settlement set from the option root. Engine failures are wrapped as
 * backtest or sweep CommandErrors.
 */
#include "app/loaded_runs.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "app/unicode_upper.hpp"
#include "engine/backtest.hpp"
#include "engine/sweep_run.hpp"
#include "engine/unicode_trim.hpp"

namespace kestrune {
namespace {

// Only ASCII letters change: the root test is on fixed three-letter roots.
bool settles_am(std::string_view option_root) {
  // Trimming first lets " spx " match. Only a to z are upper-cased, so "spx" becomes "SPX" and
  // every other byte stays as it is.
  std::string root(trim_unicode_white_space(option_root));
  std::ranges::transform(root, root.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  constexpr std::array<std::string_view, 3> kAmRoots = {"SPX", "NDX", "RUT"};
  // The whole root must match exactly, so "SPXW" is not one of the three and settles PM.
  return std::ranges::find(kAmRoots, root) != kAmRoots.end();
}

std::string mismatch_text(const std::string& wanted, const std::string& underlying,
                          const std::string& option_root) {
  // An empty wanted text reads "no underlying". For example, wanted "QQQ" with a chain SPY, root
  // SPY gives "the strategy trades QQQ but the loaded chain is SPY (root SPY)..." followed by the
  // advice.
  return "the strategy trades " + (wanted.empty() ? std::string("no underlying") : wanted) +
         " but the loaded chain is " + underlying + " (root " + option_root +
         "). Set the strategy Underlying to " + underlying +
         " or load a chain for the strategy's underlying";
}

}  // namespace

std::expected<LoadedRun, CommandError> check_loaded_underlying(
    const AppState& state, std::string_view strategy_underlying) {
  // Only the copy is made under the lock; the chain's texts never change after a load.
  struct Held {
    std::string underlying;
    std::string option_root;
    SnapshotList snapshots;
  };
  // The callback returns only copies and a shared pointer. The comparisons below therefore run
  // outside the read.
  std::optional<Held> held =
      state.current_chain.read([](const std::optional<LoadedChain>& chain) -> std::optional<Held> {
        if (!chain) return std::nullopt;
        // Copying the SnapshotList adds a reference, so the snapshots stay alive if a later load
        // replaces current_chain.
        return Held{chain->summary.underlying, chain->summary.option_root, chain->snapshots};
      });
  if (!held) return std::unexpected(CommandError::no_chain());
  // For example, " spx" matches a chain whose option root is "SPX" even when its underlying is
  // "SPY".
  const std::string wanted = to_upper_full(trim_unicode_white_space(strategy_underlying));
  if (wanted != to_upper_full(held->underlying) && wanted != to_upper_full(held->option_root)) {
    return std::unexpected(CommandError::underlying_mismatch(
        mismatch_text(wanted, held->underlying, held->option_root)));
  }
  // The snapshot reference is moved out because held is not used afterwards.
  return LoadedRun{std::move(held->snapshots), settles_am(held->option_root)};
}

BacktestConfig loaded_run_config(const BacktestConfig& config, bool am_settlement) {
  // This works on a copy, so the caller's config is untouched; whatever settlement the spec had is
  // overridden.
  BacktestConfig run_config = config;
  run_config.settlement = am_settlement ? Settlement::am : Settlement::pm;
  return run_config;
}

std::expected<BacktestResult, CommandError> loaded_backtest_task(const StrategySpec& spec,
                                                                 const LoadedRun& run) {
  auto result =
      run_backtest(spec, loaded_run_config(spec.config, run.am_settlement), *run.snapshots);
  // The engine's error is moved into a backtest-kind CommandError.
  if (!result) return std::unexpected(CommandError::backtest(std::move(result.error())));
  return std::move(*result);
}

std::expected<SweepResult, CommandError> loaded_sweep_task(const SweepSpec& sweep,
                                                           const LoadedRun& run) {
  auto result =
      run_sweep(sweep, loaded_run_config(sweep.base.config, run.am_settlement), *run.snapshots);
  // The sweep's engine error is moved into a sweep-kind CommandError.
  if (!result) return std::unexpected(CommandError::sweep(std::move(result.error())));
  return std::move(*result);
}

}  // namespace kestrune
