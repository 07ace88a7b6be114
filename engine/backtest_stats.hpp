#pragma once
// The summary of one finished run: trade counts and averages, drawdown, growth and margin.

#include <cstdint>
#include <span>

#include "engine/result.hpp"

namespace kestrune {

BacktestStats backtest_stats(std::span<const Trade> trades, std::span<const EquityPoint> equity,
                             double starting_capital, double max_margin_used,
                             std::uint64_t skipped_entries);

}  // namespace kestrune
