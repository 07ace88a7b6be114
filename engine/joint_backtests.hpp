#pragma once
// Back-tests of strategies that build the same positions, walked together bar by bar over one
// snapshot list. Each bar's legs are chosen once for all of them, and a position that several
// runs open alike (same bar, same contracts) is marked once a bar for every run that holds it;
// each run then meets its own rules. A sweep's grid points mostly differ in their rules, so
// this replaces most of their quote reading with comparisons.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/chain.hpp"
#include "engine/quote_deltas.hpp"
#include "engine/result.hpp"
#include "engine/strategy.hpp"

namespace kestrune {

// Whether the two strategies choose and build the same position at every bar: the same legs
// and entry DTE (everything else may differ).
bool builds_same_positions(const StrategySpec& a, const StrategySpec& b);

// A hash that agrees with builds_same_positions.
std::uint64_t position_shape_hash(const StrategySpec& spec);

// The statistics of each strategy's back-test, exactly those run_backtest gives it alone with
// `config` (the strategies' own config is not read). Every strategy builds the same positions as
// the first and passes the checks of run_backtest on `snapshots`, which is not empty. `deltas`,
// when given, was made for `snapshots`.
std::vector<BacktestStats> joint_backtest_stats(std::span<const StrategySpec* const> specs,
                                                const BacktestConfig& config,
                                                std::span<const ChainSnapshot> snapshots,
                                                const QuoteDeltas* deltas = nullptr);

}  // namespace kestrune
