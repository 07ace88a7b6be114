#include "engine/backtest_stats.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

namespace kestrune {
namespace {

// std::fmax, without the library call when the two are ordered: a run folds a point a bar.
double larger(double a, double b) {
  if (a > b) return a;
  if (b > a) return b;
  return std::fmax(a, b);
}

}  // namespace

StatsFold::StatsFold(double starting_capital)
    : starting_capital_(starting_capital),
      final_equity_(starting_capital),
      peak_(starting_capital) {}

void StatsFold::add_trade(double pnl) {
  ++trades_;
  final_equity_ += pnl;
  if (pnl > 0) {
    ++wins_;
    gross_win_ += pnl;
  } else if (pnl < 0) {
    ++losses_;
    gross_loss_ += -pnl;
  }
}

// Folding the same equity twice in a row changes nothing (every step is a max with it or a
// difference from it), so a point equal to the last, as at every bar without an open position,
// only moves the last date.
void StatsFold::add_equity(const EquityPoint& point) {
  const double e = point.equity;
  last_date_ = point.time.date;
  if (has_equity_ &&
      std::bit_cast<std::uint64_t>(e) == std::bit_cast<std::uint64_t>(last_equity_)) {
    return;
  }
  if (!has_equity_) first_date_ = point.time.date;
  has_equity_ = true;
  last_equity_ = e;
  peak_ = larger(peak_, e);
  const double fall = peak_ - e;
  drawdown_ = larger(drawdown_, fall);
  if (peak_ > 0) drawdown_pct_ = larger(drawdown_pct_, fall / peak_ * 100);
}

BacktestStats StatsFold::finish(double max_margin_used, std::uint64_t skipped_entries) const {
  BacktestStats stats;
  const double capital = starting_capital_;
  stats.final_equity = capital;
  stats.max_margin_used = max_margin_used;
  stats.max_margin_pct = capital > 0 ? max_margin_used / capital * 100 : 0;
  stats.skipped_entries = skipped_entries;
  if (trades_ == 0) return stats;

  stats.trades = trades_;
  stats.wins = wins_;
  stats.losses = losses_;
  const std::uint64_t decided = wins_ + losses_;
  stats.win_rate =
      decided > 0 ? static_cast<double>(wins_) / static_cast<double>(decided) * 100 : 0;
  stats.final_equity = final_equity_;
  stats.total_pnl = final_equity_ - capital;
  stats.avg_win = wins_ > 0 ? gross_win_ / static_cast<double>(wins_) : 0;
  stats.avg_loss = losses_ > 0 ? gross_loss_ / static_cast<double>(losses_) : 0;
  if (gross_loss_ > 0) stats.profit_factor = gross_win_ / gross_loss_;
  stats.max_drawdown = drawdown_;
  stats.max_drawdown_pct = drawdown_pct_;
  if (!has_equity_ || !(capital > 0)) return stats;
  const double years =
      static_cast<double>(std::int64_t{last_date_} - std::int64_t{first_date_}) / 365;
  if (!(years > 0)) return stats;
  stats.cagr = final_equity_ <= 0 ? -100 : (std::pow(final_equity_ / capital, 1 / years) - 1) * 100;
  return stats;
}

BacktestStats backtest_stats(std::span<const Trade> trades, std::span<const EquityPoint> equity,
                             double starting_capital, double max_margin_used,
                             std::uint64_t skipped_entries) {
  StatsFold fold(starting_capital);
  for (const Trade& trade : trades) fold.add_trade(trade.pnl);
  if (!trades.empty()) {
    for (const EquityPoint& point : equity) fold.add_equity(point);
  }
  return fold.finish(max_margin_used, skipped_entries);
}

}  // namespace kestrune
