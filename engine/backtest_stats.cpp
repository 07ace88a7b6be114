#include "engine/backtest_stats.hpp"

#include <cmath>

namespace kestrune {
namespace {

struct Drawdown {
  double money = 0;
  double pct = 0;
};

// The peak starts at the starting capital, so a first point below it already counts as a fall.
Drawdown max_drawdown(std::span<const EquityPoint> equity, double starting_capital) {
  Drawdown worst;
  double peak = starting_capital;
  for (const EquityPoint& point : equity) {
    const double e = point.equity;
    peak = std::fmax(peak, e);
    const double fall = peak - e;
    worst.money = std::fmax(worst.money, fall);
    if (peak > 0) worst.pct = std::fmax(worst.pct, fall / peak * 100);
  }
  return worst;
}

double cagr(std::span<const EquityPoint> equity, double starting_capital, double final_equity) {
  if (equity.empty() || !(starting_capital > 0)) return 0;
  const std::int64_t days =
      std::int64_t{equity.back().time.date} - std::int64_t{equity.front().time.date};
  const double years = static_cast<double>(days) / 365;
  if (!(years > 0)) return 0;
  if (final_equity <= 0) return -100;
  return (std::pow(final_equity / starting_capital, 1 / years) - 1) * 100;
}

}  // namespace

BacktestStats backtest_stats(std::span<const Trade> trades, std::span<const EquityPoint> equity,
                             double starting_capital, double max_margin_used,
                             std::uint64_t skipped_entries) {
  BacktestStats stats;
  stats.final_equity = starting_capital;
  stats.max_margin_used = max_margin_used;
  stats.max_margin_pct = starting_capital > 0 ? max_margin_used / starting_capital * 100 : 0;
  stats.skipped_entries = skipped_entries;
  if (trades.empty()) return stats;

  double gross_win = 0;
  double gross_loss = 0;
  double final_equity = starting_capital;
  for (const Trade& trade : trades) {
    final_equity += trade.pnl;
    if (trade.pnl > 0) {
      ++stats.wins;
      gross_win += trade.pnl;
    } else if (trade.pnl < 0) {
      ++stats.losses;
      gross_loss += -trade.pnl;
    }
  }
  stats.trades = trades.size();
  const std::uint64_t decided = stats.wins + stats.losses;
  stats.win_rate =
      decided > 0 ? static_cast<double>(stats.wins) / static_cast<double>(decided) * 100 : 0;
  stats.final_equity = final_equity;
  stats.total_pnl = final_equity - starting_capital;
  stats.avg_win = stats.wins > 0 ? gross_win / static_cast<double>(stats.wins) : 0;
  stats.avg_loss = stats.losses > 0 ? gross_loss / static_cast<double>(stats.losses) : 0;
  if (gross_loss > 0) stats.profit_factor = gross_win / gross_loss;
  const Drawdown drawdown = max_drawdown(equity, starting_capital);
  stats.max_drawdown = drawdown.money;
  stats.max_drawdown_pct = drawdown.pct;
  stats.cagr = cagr(equity, starting_capital, final_equity);
  return stats;
}

}  // namespace kestrune
