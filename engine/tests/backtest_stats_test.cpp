#include "engine/backtest_stats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kestrune {
namespace {

std::vector<Trade> trades_with_pnl(std::initializer_list<double> pnls) {
  std::vector<Trade> trades;
  for (double pnl : pnls) {
    Trade trade;
    trade.pnl = pnl;
    trades.push_back(trade);
  }
  return trades;
}

std::vector<EquityPoint> curve(std::initializer_list<std::pair<std::int32_t, double>> points) {
  std::vector<EquityPoint> equity;
  for (auto [date, value] : points) equity.push_back({{date, 570}, value});
  return equity;
}

TEST(BacktestStats, CountsWinsLossesAndZeroTrades) {
  const auto trades = trades_with_pnl({100, -50, 0});
  const BacktestStats stats = backtest_stats(trades, curve({{1, 100050}}), 100000, 0, 0);
  EXPECT_EQ(stats.trades, 3u);
  EXPECT_EQ(stats.wins, 1u);
  EXPECT_EQ(stats.losses, 1u);
  EXPECT_EQ(stats.win_rate, 50);
  EXPECT_EQ(stats.avg_win, 100);
  EXPECT_EQ(stats.avg_loss, 50);
  EXPECT_EQ(stats.profit_factor, 2);
  EXPECT_EQ(stats.total_pnl, 50);
  EXPECT_EQ(stats.final_equity, 100050);
}

TEST(BacktestStats, OnlyWinnersHaveNoProfitFactor) {
  const auto trades = trades_with_pnl({10, 20});
  const BacktestStats stats = backtest_stats(trades, curve({{1, 100030}}), 100000, 0, 0);
  EXPECT_FALSE(stats.profit_factor.has_value());
  EXPECT_EQ(stats.avg_loss, 0);
  EXPECT_EQ(stats.win_rate, 100);
}

TEST(BacktestStats, OnlyZeroTradesGiveNoWinRate) {
  const auto trades = trades_with_pnl({0, 0});
  const BacktestStats stats = backtest_stats(trades, curve({{1, 100000}}), 100000, 0, 0);
  EXPECT_EQ(stats.trades, 2u);
  EXPECT_EQ(stats.win_rate, 0);
  EXPECT_FALSE(stats.profit_factor.has_value());
}

struct DrawdownCase {
  const char* name;
  double capital;
  std::vector<EquityPoint> equity;
  double money;
  double pct;
};

TEST(BacktestStats, DrawdownFromRunningPeakStartingAtCapital) {
  const double nan = std::nan("");
  const std::vector<DrawdownCase> cases = {
      {"rise fall rise", 100000, curve({{1, 100000}, {1, 101000}, {1, 99000}, {1, 102000}}), 2000,
       2000.0 / 101000 * 100},
      {"first point below capital", 100000, curve({{1, 99000}, {1, 100500}}), 1000,
       1000.0 / 100000 * 100},
      {"nan point leaves the peak", 100, curve({{1, 120}, {1, nan}, {1, 90}}), 30,
       30.0 / 120 * 100},
      {"zero capital counts percent once a peak is above 0", 0, curve({{1, -10}, {1, 50}, {1, 25}}),
       25, 50},
      {"repeated points at the peak and in the trough", 1000,
       curve({{1, 1200}, {1, 1200}, {1, 900}, {1, 900}, {1, 900}, {1, 1300}, {1, 1300}}), 300,
       300.0 / 1200 * 100},
      {"a fall after a repeated point", 100, curve({{1, 100}, {1, 100}, {1, 80}, {1, 80}, {1, 60}}),
       40, 40},
      {"repeated nan points", 100, curve({{1, 110}, {1, nan}, {1, nan}, {1, 55}}), 55, 50},
  };
  for (const DrawdownCase& c : cases) {
    const auto trades = trades_with_pnl({1});
    const BacktestStats stats = backtest_stats(trades, c.equity, c.capital, 0, 0);
    EXPECT_DOUBLE_EQ(stats.max_drawdown, c.money) << c.name;
    EXPECT_DOUBLE_EQ(stats.max_drawdown_pct, c.pct) << c.name;
  }
}

struct CagrCase {
  const char* name;
  double capital;
  std::vector<double> pnls;
  std::vector<EquityPoint> equity;
  double cagr;
};

TEST(BacktestStats, CompoundAnnualGrowth) {
  const std::vector<CagrCase> cases = {
      {"ten per cent over two years", 100000, {21000}, curve({{0, 100000}, {730, 121000}}), 10},
      {"inside one day", 100000, {5000}, curve({{5, 100000}, {5, 105000}}), 0},
      {"wiped out over more than a day", 100000, {-100000}, curve({{0, 100000}, {3, 0}}), -100},
      {"below zero", 100000, {-150000}, curve({{0, 100000}, {3, -50000}}), -100},
      {"zero capital", 0, {10}, curve({{0, 0}, {400, 10}}), 0},
      {"empty curve", 100000, {10}, {}, 0},
      {"the last date of a flat end counts",
       100000,
       {21000},
       curve({{0, 100000}, {1, 121000}, {365, 121000}, {730, 121000}}),
       10},
  };
  for (const CagrCase& c : cases) {
    std::vector<Trade> trades;
    for (double pnl : c.pnls) trades.push_back(trades_with_pnl({pnl}).front());
    const BacktestStats stats = backtest_stats(trades, c.equity, c.capital, 0, 0);
    EXPECT_NEAR(stats.cagr, c.cagr, 1e-9) << c.name;
  }
}

TEST(BacktestStats, NoTradesLeavesTradeFiguresAtZeroButKeepsMargin) {
  std::vector<EquityPoint> equity;
  for (std::int32_t day = 0; day < 365; ++day) equity.push_back({{day, 570}, 100000});
  equity[100].equity = 90000;
  const BacktestStats stats = backtest_stats({}, equity, 100000, 2500, 3);
  BacktestStats expected;
  expected.final_equity = 100000;
  expected.max_margin_used = 2500;
  expected.max_margin_pct = 2.5;
  expected.skipped_entries = 3;
  EXPECT_EQ(stats, expected);
}

TEST(BacktestStats, MarginPercentIsZeroWithoutPositiveCapital) {
  EXPECT_EQ(backtest_stats({}, {}, 0, 2500, 0).max_margin_pct, 0);
  EXPECT_EQ(backtest_stats({}, {}, -5, 2500, 0).max_margin_pct, 0);
}

}  // namespace
}  // namespace kestrune
