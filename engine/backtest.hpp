#pragma once
// One strategy run bar by bar over a list of chain snapshots.

#include <cstddef>
#include <expected>
#include <span>

#include "engine/chain.hpp"
#include "engine/quote_deltas.hpp"
#include "engine/result.hpp"
#include "engine/strategy.hpp"

namespace kestrune {

// At every bar the open positions meet their exit rules first, then one entry attempt is made
// when the bar is eligible, then one equity point is recorded. Whatever is open after the last
// bar is closed there. The strategy's own `config` is not read: `config` is the run's account.
// Reads the snapshots only, so many runs may share one list, and with it `deltas` (made for the
// same list), which changes no result.
std::expected<BacktestResult, BacktestError> run_backtest(const StrategySpec& spec,
                                                          const BacktestConfig& config,
                                                          std::span<const ChainSnapshot> snapshots,
                                                          const QuoteDeltas* deltas = nullptr);

}  // namespace kestrune
