#pragma once
// The summary of one finished run: trade counts and averages, drawdown, growth and margin.

#include <cstdint>
#include <span>

#include "engine/result.hpp"

namespace kestrune {

// The statistics gathered as a run goes: trades in closing order, equity points in time order.
// A run that keeps only its statistics feeds it instead of keeping its trades and its curve.
class StatsFold {
 public:
  explicit StatsFold(double starting_capital);

  void add_trade(double pnl);
  void add_equity(const EquityPoint& point);

  BacktestStats finish(double max_margin_used, std::uint64_t skipped_entries) const;

 private:
  double starting_capital_;
  std::uint64_t trades_ = 0;
  std::uint64_t wins_ = 0;
  std::uint64_t losses_ = 0;
  double gross_win_ = 0;
  double gross_loss_ = 0;
  double final_equity_;
  // The peak starts at the starting capital, so a first point below it already counts as a fall.
  double peak_;
  double drawdown_ = 0;
  double drawdown_pct_ = 0;
  bool has_equity_ = false;
  double last_equity_ = 0;
  std::int32_t first_date_ = 0;
  std::int32_t last_date_ = 0;
};

BacktestStats backtest_stats(std::span<const Trade> trades, std::span<const EquityPoint> equity,
                             double starting_capital, double max_margin_used,
                             std::uint64_t skipped_entries);

}  // namespace kestrune
