#include "engine/backtest.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/tests/chain_fixture.hpp"

namespace kestrune {
namespace {

using namespace kestrune::testing;
using Kind = BacktestError::Kind;

std::vector<Timestamp> entry_times(const BacktestResult& result) {
  std::vector<Timestamp> times;
  for (const Trade& trade : result.trades) times.push_back(trade.entry_time);
  return times;
}

std::vector<Timestamp> exit_times(const BacktestResult& result) {
  std::vector<Timestamp> times;
  for (const Trade& trade : result.trades) times.push_back(trade.exit_time);
  return times;
}

TEST(RunBacktest, WorkedRun) {
  StrategySpec spec = short_put_strategy(0, "09:30");
  spec.exit.profit_target_pct = 50;
  const auto market = fixture_market({
      {monday, hm(9, 30), 101, 1.00, 1},
      {monday, hm(9, 35), 101.5, 0.80, 1},
      {monday, hm(9, 40), 102, 0.40, 1},
      {monday, hm(9, 45), 102, 0.40, 1},
  });
  const auto result = run_backtest(spec, plain_config(), market);
  ASSERT_TRUE(result.has_value());

  ASSERT_EQ(result->trades.size(), 1u);
  const Trade& trade = result->trades.front();
  EXPECT_EQ(trade.entry_time, (Timestamp{monday, hm(9, 30)}));
  EXPECT_EQ(trade.exit_time, (Timestamp{monday, hm(9, 38)}));
  EXPECT_EQ(trade.exit_second, 45);
  EXPECT_EQ(trade.reason, ExitReason::profit_target);
  EXPECT_EQ(trade.entry_value, -100);
  EXPECT_EQ(trade.exit_value, -50);
  EXPECT_EQ(trade.commissions, 2);
  EXPECT_EQ(trade.pnl, 48);
  EXPECT_NEAR(trade.margin, 1515, 1e-9);
  ASSERT_EQ(trade.legs.size(), 1u);
  EXPECT_EQ(trade.legs[0].entry_price, 1.00);
  EXPECT_DOUBLE_EQ(trade.legs[0].exit_price, 0.50);
  EXPECT_EQ(trade.legs[0].expiry, monday);
  EXPECT_EQ(trade.legs[0].strike, 100);

  const std::vector<EquityPoint> equity = {{{monday, hm(9, 30)}, 9999},
                                           {{monday, hm(9, 35)}, 10019},
                                           {{monday, hm(9, 40)}, 10048},
                                           {{monday, hm(9, 45)}, 10048}};
  EXPECT_EQ(result->equity_curve, equity);

  const BacktestStats& stats = result->stats;
  EXPECT_EQ(stats.trades, 1u);
  EXPECT_EQ(stats.wins, 1u);
  EXPECT_EQ(stats.losses, 0u);
  EXPECT_EQ(stats.win_rate, 100);
  EXPECT_EQ(stats.total_pnl, 48);
  EXPECT_EQ(stats.final_equity, 10048);
  EXPECT_EQ(stats.avg_win, 48);
  EXPECT_EQ(stats.avg_loss, 0);
  EXPECT_FALSE(stats.profit_factor.has_value());
  EXPECT_EQ(stats.max_drawdown, 1);
  EXPECT_DOUBLE_EQ(stats.max_drawdown_pct, 0.01);
  EXPECT_EQ(stats.cagr, 0);
  EXPECT_NEAR(stats.max_margin_used, 1515, 1e-9);
  EXPECT_NEAR(stats.max_margin_pct, 15.15, 1e-9);
  EXPECT_EQ(stats.skipped_entries, 0u);
}

TEST(RunBacktest, UpFrontChecksInOrder) {
  const auto market = fixture_market({{}});
  const std::vector<ChainSnapshot> empty;
  struct Case {
    const char* name;
    StrategySpec spec;
    bool empty_market;
    BacktestError error;
  };
  const StrategySpec good = short_put_strategy(0, "09:30");
  auto with = [&](auto change) {
    StrategySpec spec = good;
    change(spec);
    return spec;
  };
  const std::vector<Case> cases = {
      {"no legs before no data",
       with([](StrategySpec& s) { s.legs.clear(); }),
       true,
       {Kind::no_legs, ""}},
      {"no legs before zero size",
       with([](StrategySpec& s) {
         s.legs.clear();
         s.sizing.contracts = 0;
       }),
       false,
       {Kind::no_legs, ""}},
      {"zero contracts",
       with([](StrategySpec& s) { s.sizing.contracts = 0; }),
       false,
       {Kind::zero_size, ""}},
      {"zero percent",
       with([](StrategySpec& s) {
         s.sizing = {SizingMode::percent_of_capital, 0, 0};
       }),
       false,
       {Kind::zero_size, ""}},
      {"nan percent",
       with([](StrategySpec& s) {
         s.sizing = {SizingMode::percent_of_capital, 1, std::nan("")};
       }),
       false,
       {Kind::zero_size, ""}},
      {"zero size before zero concurrent",
       with([](StrategySpec& s) {
         s.sizing = {SizingMode::percent_of_capital, 1, -1};
         s.entry.max_concurrent = 0;
       }),
       false,
       {Kind::zero_size, ""}},
      {"zero concurrent before bad time",
       with([](StrategySpec& s) {
         s.entry.max_concurrent = 0;
         s.entry.time_et = "25:00";
       }),
       false,
       {Kind::zero_max_concurrent, ""}},
      {"bad entry time before bad exit time",
       with([](StrategySpec& s) {
         s.entry.time_et = " 9.30 ";
         s.exit.time_et = "x";
       }),
       true,
       {Kind::bad_time, " 9.30 "}},
      {"empty exit time is present",
       with([](StrategySpec& s) { s.exit.time_et = ""; }),
       true,
       {Kind::bad_time, ""}},
      {"no data", good, true, {Kind::no_data, ""}},
  };
  for (const Case& c : cases) {
    const auto result = run_backtest(c.spec, plain_config(), c.empty_market ? empty : market);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
  EXPECT_TRUE(run_backtest(with([](StrategySpec& s) {
                             s.sizing = {SizingMode::percent_of_capital, 0, 5};
                           }),
                           plain_config(), market)
                  .has_value());
}

TEST(RunBacktest, BarsThatNeverReachTheEntryMinute) {
  const auto market = fixture_market(fixture_bars({monday, monday + 1}, hm(9, 30), hm(10, 0), 5));
  const auto result = run_backtest(short_put_strategy(0, "10:05"), plain_config(), market);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->trades.empty());
  EXPECT_EQ(result->stats.skipped_entries, 0u);
  ASSERT_EQ(result->equity_curve.size(), market.size());
  for (const EquityPoint& point : result->equity_curve) EXPECT_EQ(point.equity, 10000);
}

TEST(RunBacktest, PositionOpenedAtTheLastBarClosesThereAtEndOfData) {
  const auto market = fixture_market({{monday, hm(9, 30)}, {monday, hm(9, 35)}});
  const auto result = run_backtest(short_put_strategy(1, "09:35"), plain_config(), market);
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->trades.size(), 1u);
  const Trade& trade = result->trades.front();
  EXPECT_EQ(trade.reason, ExitReason::end_of_data);
  EXPECT_EQ(trade.entry_time, (Timestamp{monday, hm(9, 35)}));
  EXPECT_EQ(trade.exit_time, trade.entry_time);
  EXPECT_EQ(trade.commissions, 2);
  EXPECT_EQ(result->equity_curve.back().equity, 10000 + trade.pnl);
}

TEST(RunBacktest, EndOfDataWithoutQuotesSettlesAtTheLastSpot) {
  const auto market =
      fixture_market({{monday, hm(9, 30), 100, 1, 8}, {monday, hm(9, 35), 97, 1, 0}});
  const auto result = run_backtest(short_put_strategy(3, "09:30"), plain_config(), market);
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->trades.size(), 1u);
  const Trade& trade = result->trades.front();
  EXPECT_EQ(trade.reason, ExitReason::end_of_data);
  EXPECT_EQ(trade.legs[0].exit_price, 3);
  EXPECT_EQ(trade.exit_value, -300);
  EXPECT_EQ(trade.commissions, 1);
}

// Daily, target at 10:00: one opening a day, at 09:35.
TEST(RunBacktest, DailyOpensOncePerDay) {
  StrategySpec spec = short_put_strategy(1, "09:35");
  spec.exit.profit_target_pct = 50;
  spec.entry.max_concurrent = 3;
  std::vector<FixtureBar> bars = fixture_bars({monday, monday + 1}, hm(9, 30), hm(10, 30), 5);
  for (FixtureBar& bar : bars) {
    if (bar.minute >= hm(10, 0)) bar.price = 0.5;
  }
  const auto result = run_backtest(spec, plain_config(), fixture_market(bars));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(entry_times(*result),
            (std::vector<Timestamp>{{monday, hm(9, 35)}, {monday + 1, hm(9, 35)}}));
  EXPECT_EQ(exit_times(*result),
            (std::vector<Timestamp>{{monday, hm(10, 0)}, {monday + 1, hm(10, 0)}}));
}

// Held overnight with one position allowed: the next opening comes at the bar it closes.
TEST(RunBacktest, DailyReopensAtTheBarThatClosesTheHeldPosition) {
  StrategySpec spec = short_put_strategy(3, "09:35");
  spec.exit.profit_target_pct = 50;
  std::vector<FixtureBar> bars = fixture_bars({monday, monday + 1}, hm(9, 30), hm(10, 10), 5);
  for (FixtureBar& bar : bars) {
    if (bar.day == monday + 1 && bar.minute == hm(10, 0)) bar.price = 0.5;
  }
  const auto result = run_backtest(spec, plain_config(), fixture_market(bars));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(entry_times(*result),
            (std::vector<Timestamp>{{monday, hm(9, 35)}, {monday + 1, hm(10, 0)}}));
  EXPECT_EQ(result->trades[0].exit_time, (Timestamp{monday + 1, hm(10, 0)}));
  EXPECT_EQ(result->trades[1].reason, ExitReason::end_of_data);
}

TEST(RunBacktest, OnExitReopensAtTheSameBarOnlyAfterTargetStopOrExpiry) {
  struct Case {
    const char* name;
    std::uint32_t dte;
    void (*set_exit)(StrategySpec&);
    std::vector<FixtureBar> bars;
    std::vector<Timestamp> entries;
  };
  const std::vector<Case> cases = {
      {"target",
       1,
       [](StrategySpec& s) { s.exit.profit_target_pct = 50; },
       {{monday, hm(9, 30)}, {monday, hm(9, 35), 100, 0.4}, {monday, hm(9, 40), 100, 0.4}},
       {{monday, hm(9, 30)}, {monday, hm(9, 35)}}},
      {"stop",
       1,
       [](StrategySpec& s) { s.exit.stop_loss_pct = 100; },
       {{monday, hm(9, 30)}, {monday, hm(9, 35), 100, 2.5}, {monday, hm(9, 40), 100, 2.5}},
       {{monday, hm(9, 30)}, {monday, hm(9, 35)}}},
      {"expiry",
       0,
       [](StrategySpec&) {},
       {{monday, hm(15, 55)}, {monday, hm(16, 0)}, {monday + 1, hm(9, 30), 100, 1, 0}},
       {{monday, hm(15, 55)}, {monday, hm(16, 0)}}},
      {"days to expiry",
       1,
       [](StrategySpec& s) { s.exit.at_dte = 0; },
       {{monday, hm(9, 30)}, {monday + 1, hm(9, 30)}, {monday + 1, hm(9, 35)}},
       {{monday, hm(9, 30)}, {monday + 1, hm(9, 35)}}},
      {"days held",
       1,
       [](StrategySpec& s) { s.exit.max_days_in_trade = 1; },
       {{monday, hm(9, 30)}, {monday + 1, hm(9, 30)}, {monday + 1, hm(9, 35)}},
       {{monday, hm(9, 30)}, {monday + 1, hm(9, 35)}}},
  };
  for (const Case& c : cases) {
    StrategySpec spec = short_put_strategy(c.dte, "09:30");
    spec.entry.frequency = {FrequencyMode::on_exit, 0};
    spec.entry.max_concurrent = 5;
    c.set_exit(spec);
    const auto result = run_backtest(spec, plain_config(), fixture_market(c.bars));
    ASSERT_TRUE(result.has_value()) << c.name;
    EXPECT_EQ(entry_times(*result), c.entries) << c.name;
  }
}

TEST(RunBacktest, EveryNDays) {
  StrategySpec spec = short_put_strategy(1, "09:30");
  spec.entry.max_concurrent = 3;
  spec.entry.frequency = {FrequencyMode::every_n_days, 0};
  const auto day_bars = fixture_market(fixture_bars({monday}, hm(9, 30), hm(9, 50), 5));
  auto result = run_backtest(spec, plain_config(), day_bars);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(
      entry_times(*result),
      (std::vector<Timestamp>{{monday, hm(9, 30)}, {monday, hm(9, 35)}, {monday, hm(9, 40)}}));

  spec.entry.frequency = {FrequencyMode::every_n_days, 7};
  spec.entry.max_concurrent = 1;
  spec.exit.max_days_in_trade = 1;
  // The first bar of the following Monday is too dear for the capital; its second opens.
  std::vector<FixtureBar> bars =
      fixture_bars({monday, monday + 1, monday + 4, monday + 7}, hm(9, 30), hm(9, 35), 5);
  bars[6].price = 200;
  result = run_backtest(spec, plain_config(), fixture_market(bars));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(entry_times(*result),
            (std::vector<Timestamp>{{monday, hm(9, 30)}, {monday + 7, hm(9, 35)}}));
  EXPECT_EQ(result->stats.skipped_entries, 1u);

  spec.entry.frequency = {FrequencyMode::daily, 0};
  spec.entry.max_concurrent = 3;
  spec.exit.max_days_in_trade.reset();
  result = run_backtest(spec, plain_config(), day_bars);
  EXPECT_EQ(entry_times(*result), (std::vector<Timestamp>{{monday, hm(9, 30)}}));
}

TEST(RunBacktest, SkippedEntriesCountStretchesOfRefusals) {
  // A price of 200 makes the margin more than the capital; a bar without quotes is not opened.
  struct Case {
    const char* name;
    std::vector<FixtureBar> bars;
    std::uint64_t skipped;
  };
  const std::vector<Case> cases = {
      {"three refusals then an opening",
       {{monday, hm(9, 35), 100, 200},
        {monday, hm(9, 40), 100, 200},
        {monday, hm(9, 45), 100, 200},
        {monday, hm(9, 50)}},
       1},
      {"refused, not opened, refused",
       {{monday, hm(9, 35), 100, 200},
        {monday, hm(9, 40), 100, 1, 0},
        {monday, hm(9, 45), 100, 200}},
       2},
      {"refused, not eligible, refused",
       {{monday, hm(9, 35), 100, 200},
        {monday + 1, hm(9, 30), 100, 200},
        {monday + 1, hm(9, 35), 100, 200}},
       2},
      {"refused on two days in a row",
       {{monday, hm(9, 35), 100, 200}, {monday + 1, hm(9, 35), 100, 200}},
       1},
  };
  for (const Case& c : cases) {
    const auto result =
        run_backtest(short_put_strategy(1, "09:35"), plain_config(), fixture_market(c.bars));
    ASSERT_TRUE(result.has_value()) << c.name;
    EXPECT_EQ(result->stats.skipped_entries, c.skipped) << c.name;
  }
}

}  // namespace
}  // namespace kestrune
