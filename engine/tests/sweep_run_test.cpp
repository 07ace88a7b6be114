/*
 * Checks run_sweep against lone backtests on one shared synthetic market: each grid point must
 * carry exactly the statistics run_backtest gives for the strategy that point describes. Points
 * are numbered with the last axis varying fastest, and the result must not change with the worker
 * count. Failures are checked for order: the grid's own checks come first, and among failing
 * points the lowest-numbered point's error is returned.
 */
#include "engine/sweep_run.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/backtest.hpp"
#include "engine/default_strategy.hpp"
#include "engine/sweep_grid.hpp"
#include "engine/synth.hpp"

namespace kestrune {
namespace {

// Generated once on first use and shared by every test below.
const std::vector<ChainSnapshot>& default_market() {
  static const std::vector<ChainSnapshot> market = generate_synthetic_market(SynthConfig{});
  return market;
}

SweepSpec default_sweep() {
  SweepSpec spec;
  spec.base = default_strategy_spec();
  spec.axes = {{SweepAxis::ProfitTargetPct{{25.0, 50.0, 75.0}}},
               {SweepAxis::StopLossPct{{100.0, 150.0, 200.0, 300.0}}}};
  return spec;
}

// Wraps a backtest failure in the sweep error run_sweep is expected to return for it.
SweepError backtest_error(BacktestError::Kind kind, std::string detail) {
  SweepError error;
  error.kind = SweepError::Kind::backtest;
  error.backtest = {kind, std::move(detail)};
  return error;
}

TEST(RunSweep, DefaultSweepMatchesLoneBacktests) {
  const SweepSpec spec = default_sweep();
  const auto result = run_sweep(spec, spec.base.config, default_market());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->axis_labels, (std::vector<std::string>{"profit target %", "stop loss %"}));
  EXPECT_EQ(result->axis_values, (std::vector<std::vector<std::string>>{
                                     {"25", "50", "75"}, {"100", "150", "200", "300"}}));
  ASSERT_EQ(result->runs.size(), 12u);
  const double targets[] = {25, 50, 75};
  const double stops[] = {100, 150, 200, 300};
  for (std::uint64_t point = 0; point < 12; ++point) {
    const SweepRun& run = result->runs[point];
    // The last axis varies fastest: point 5 has indices {1, 1}, so profit target 50 and stop loss
    // 150.
    EXPECT_EQ(run.indices, (std::vector<std::uint64_t>{point / 4, point % 4}));
    StrategySpec strategy = spec.base;
    strategy.exit.profit_target_pct = targets[point / 4];
    strategy.exit.stop_loss_pct = stops[point % 4];
    // The point is rebuilt by hand on the base and backtested alone as the reference.
    const auto alone = run_backtest(strategy, spec.base.config, default_market());
    ASSERT_TRUE(alone);
    EXPECT_EQ(run.stats, alone->stats) << "point " << point;
  }
  // The default market gives the grid something to tell apart.
  EXPECT_NE(result->runs.front().stats, result->runs.back().stats);
}

// Points that build the same positions are walked together, in pieces cut by the worker count;
// points that do not are walked apart. Either way each point gets its lone run's statistics.
TEST(RunSweep, EveryPointMatchesItsLoneRunWhetherOrNotPointsShareEntries) {
  // Ten targets, the first off, and ten stops give 100 points that differ only in exit settings.
  std::vector<std::optional<double>> targets;
  std::vector<std::optional<double>> stops;
  for (int i = 0; i < 10; ++i) {
    targets.push_back(i == 0 ? std::nullopt : std::optional<double>(10.0 * i));
    stops.push_back(50.0 + 30.0 * i);
  }
  struct Case {
    const char* name;
    std::vector<SweepAxis> axes;
  };
  const std::vector<Case> cases = {
      {"no two points share",
       {{SweepAxis::LegStrike{0, {0.1, 0.2, 0.3}}}, {SweepAxis::EntryDte{{0, 1}}}}},
      {"points share in threes",
       {{SweepAxis::LegStrike{2, {0.1, 0.25}}},
        {SweepAxis::StopLossPct{{std::nullopt, 100.0, 200.0}}}}},
      {"all share, cut into pieces",
       {{SweepAxis::ProfitTargetPct{targets}}, {SweepAxis::StopLossPct{stops}}}},
  };
  for (const Case& c : cases) {
    SweepSpec spec;
    spec.base = default_strategy_spec();
    spec.axes = c.axes;
    // Each layout runs with one worker and with three, and every point is checked against a lone
    // backtest of the strategy sweep_point_strategy builds from its indices.
    for (const std::size_t workers : {1u, 3u}) {
      const auto result = run_sweep(spec, spec.base.config, default_market(), workers);
      ASSERT_TRUE(result) << c.name;
      for (std::uint64_t point = 0; point < result->runs.size(); ++point) {
        const SweepRun& run = result->runs[point];
        EXPECT_EQ(run.indices, sweep_point_indices(spec.axes, point)) << c.name;
        const auto alone = run_backtest(sweep_point_strategy(spec, run.indices), spec.base.config,
                                        default_market());
        ASSERT_TRUE(alone) << c.name;
        EXPECT_EQ(run.stats, alone->stats) << c.name << ", point " << point;
      }
    }
  }
}

// A third axis of three leg strikes makes 3 x 4 x 3 = 36 points; zero, two and five workers must
// each give a result equal to the one-worker run.
TEST(RunSweep, SameResultForAnyNumberOfWorkers) {
  SweepSpec spec = default_sweep();
  spec.axes.push_back({SweepAxis::LegStrike{0, {0.1, 0.16, 0.25}}});
  const auto alone = run_sweep(spec, spec.base.config, default_market(), 1);
  ASSERT_TRUE(alone);
  ASSERT_EQ(alone->runs.size(), 36u);
  for (std::size_t workers : {std::size_t{0}, std::size_t{2}, std::size_t{5}}) {
    EXPECT_EQ(run_sweep(spec, spec.base.config, default_market(), workers), alone) << workers;
  }
}

// With no axes there is one point with empty indices and no labels, whose statistics are the base
// strategy's.
TEST(RunSweep, NoAxesIsOneRunOfTheBase) {
  SweepSpec spec;
  spec.base = default_strategy_spec();
  const auto result = run_sweep(spec, spec.base.config, default_market());
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->axis_labels.empty());
  EXPECT_TRUE(result->axis_values.empty());
  ASSERT_EQ(result->runs.size(), 1u);
  EXPECT_TRUE(result->runs[0].indices.empty());
  EXPECT_EQ(result->runs[0].stats,
            run_backtest(spec.base, spec.base.config, default_market())->stats);
}

// The config passed to run_sweep is used, not the base's own: the base asks for capital of 1, the
// sweep passes 250000, and the first point matches a backtest under the passed config and trades
// at least once.
TEST(RunSweep, RunsUseTheSweepsConfig) {
  SweepSpec spec = default_sweep();
  spec.base.config.starting_capital = 1;
  BacktestConfig config;
  config.starting_capital = 250000;
  const auto result = run_sweep(spec, config, default_market());
  ASSERT_TRUE(result);
  StrategySpec strategy = spec.base;
  strategy.exit.profit_target_pct = 25;
  strategy.exit.stop_loss_pct = 100;
  EXPECT_EQ(result->runs[0].stats, run_backtest(strategy, config, default_market())->stats);
  EXPECT_GT(result->runs[0].stats.trades, 0u);
}

TEST(RunSweep, FailingPointsReportTheLowestIndex) {
  SweepSpec spec = default_sweep();
  // Points 8 to 23 fail, two different ways; the first of them is point 8.
  spec.axes = {{SweepAxis::EntryTime{{"09:35", "09:40", "9:75", " 25:00", "10:00", "x"}}},
               {SweepAxis::StopLossPct{{100.0, 200.0, 300.0, 400.0}}}};
  // Point 8 has indices {2, 0}, entry time 9:75 with stop loss 100, and both one worker and zero
  // workers must report it.
  for (std::size_t workers : {std::size_t{1}, std::size_t{0}}) {
    EXPECT_EQ(run_sweep(spec, spec.base.config, default_market(), workers),
              std::unexpected(backtest_error(BacktestError::Kind::bad_time, "9:75")));
  }
  // A later axis's bad value fails an earlier point than a bad value on the first axis.
  spec.axes = {{SweepAxis::EntryTime{{"09:35", "25:00"}}},
               {SweepAxis::ExitTime{{"15:45", "15:99"}}}};
  // Point 1, entry 09:35 with exit 15:99, comes before point 2, entry 25:00 with exit 15:45, so
  // the exit time's error is returned.
  EXPECT_EQ(run_sweep(spec, spec.base.config, default_market()),
            std::unexpected(backtest_error(BacktestError::Kind::bad_time, "15:99")));
}

TEST(RunSweep, RefusalsOfTheBaseAndOfTheData) {
  SweepSpec spec = default_sweep();
  // An empty market fails with no_data even when the grid itself is valid.
  EXPECT_EQ(run_sweep(spec, spec.base.config, {}),
            std::unexpected(backtest_error(BacktestError::Kind::no_data, "")));

  // A contracts axis of 1 and 0 doubles the grid, and the points with zero contracts fail with
  // zero_size.
  spec.axes.push_back({SweepAxis::Contracts{{1, 0}}});
  EXPECT_EQ(run_sweep(spec, spec.base.config, default_market()),
            std::unexpected(backtest_error(BacktestError::Kind::zero_size, "")));
  // With no snapshots the first point's no_data comes before the second point's zero size.
  EXPECT_EQ(run_sweep(spec, spec.base.config, {}),
            std::unexpected(backtest_error(BacktestError::Kind::no_data, "")));

  // With no legs and the contracts axis removed, every point fails with no_legs.
  spec.base.legs.clear();
  spec.axes.pop_back();
  EXPECT_EQ(run_sweep(spec, spec.base.config, default_market()),
            std::unexpected(backtest_error(BacktestError::Kind::no_legs, "")));
  // The grid's own checks come first.
  spec.axes.push_back({SweepAxis::EntryDte{{}}});
  // An empty entry DTE axis is refused as empty_axis with that axis's label, even though the base
  // has no legs.
  SweepError empty;
  empty.kind = SweepError::Kind::empty_axis;
  empty.label = "entry DTE";
  EXPECT_EQ(run_sweep(spec, spec.base.config, default_market()), std::unexpected(empty));
}

}  // namespace
}  // namespace kestrune
