/*
 * Checks joint_backtest_stats, which runs several strategies over one market, against each
 * strategy run alone with run_backtest. Every strategy starts from one overnight base and changes
 * only rules that keep its positions the same. Runs use default, small-capital and AM-settled
 * configs, each with and without a QuoteDeltas memo. Further tests check that reversing the order
 * of the runs changes no result, and which spec changes builds_same_positions treats as keeping
 * the same positions.
 */
#include "engine/joint_backtests.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/backtest.hpp"
#include "engine/default_strategy.hpp"
#include "engine/synth.hpp"

namespace kestrune {
namespace {

// Positions held overnight to the next day's expiry, and bars where the nearest expiry has no
// quotes, so that positions are left alone and some runs hold a position others have closed.
const std::vector<ChainSnapshot>& gappy_market() {
  // The market is built once and shared by all tests, so every call returns the same snapshots.
  static const std::vector<ChainSnapshot> market = [] {
    SynthConfig config;
    config.sessions = 8;
    config.bar_minutes = 15;
    config.expiries_ahead = 3;
    std::vector<ChainSnapshot> snapshots = generate_synthetic_market(config);
    // Starting at 5 and stepping by 9, snapshots 5, 14, 23 and so on lose their quotes for the
    // next day's expiry.
    for (std::size_t i = 5; i < snapshots.size(); i += 9) {
      ChainSnapshot& snapshot = snapshots[i];
      std::erase_if(snapshot.quotes,
                    [&](const OptionQuote& quote) { return quote.expiry == snapshot.day + 1; });
    }
    return snapshots;
  }();
  return market;
}

// Enters one day from expiry and resets the exit rules to ExitSpec's defaults, which the no exit
// rule case keeps unchanged.
StrategySpec overnight_base() {
  StrategySpec spec = default_strategy_spec();
  spec.entry.dte = 1;
  spec.exit = ExitSpec{};
  return spec;
}

// A named change applied to a fresh copy of the overnight base.
struct RuleCase {
  const char* name;
  std::function<void(StrategySpec&)> change;
};

// Rules that leave the legs and the entry DTE alone, so every run builds the same positions.
std::vector<RuleCase> rule_cases() {
  return {
      {"no exit rule", [](StrategySpec&) {}},
      {"tight target and stop",
       [](StrategySpec& s) {
         s.exit.profit_target_pct = 10;
         s.exit.stop_loss_pct = 15;
       }},
      {"wide target and stop",
       [](StrategySpec& s) {
         s.exit.profit_target_pct = 60;
         s.exit.stop_loss_pct = 150;
       }},
      {"stop loss only", [](StrategySpec& s) { s.exit.stop_loss_pct = 40; }},
      {"exit time", [](StrategySpec& s) { s.exit.time_et = "14:00"; }},
      {"days to expiry", [](StrategySpec& s) { s.exit.at_dte = 0; }},
      {"days held", [](StrategySpec& s) { s.exit.max_days_in_trade = 1; }},
      {"later entry", [](StrategySpec& s) { s.entry.time_et = "11:00"; }},
      {"every bar, three at once",
       [](StrategySpec& s) {
         s.entry.frequency = {FrequencyMode::every_n_days, 0};
         s.entry.max_concurrent = 3;
         s.exit.profit_target_pct = 25;
       }},
      {"every second day",
       [](StrategySpec& s) {
         s.entry.frequency = {FrequencyMode::every_n_days, 2};
       }},
      {"on exit",
       [](StrategySpec& s) {
         s.entry.frequency = {FrequencyMode::on_exit, 0};
         s.exit.time_et = "15:00";
       }},
      {"two contracts", [](StrategySpec& s) { s.sizing.contracts = 2; }},
      {"percent of capital",
       [](StrategySpec& s) {
         s.sizing = {SizingMode::percent_of_capital, 0, 30};
         s.exit.stop_loss_pct = 50;
       }},
      {"percent too small to open",
       [](StrategySpec& s) {
         // At half a percent of capital this run can pass the has-activity check only through
         // skipped entries.
         s.sizing = {SizingMode::percent_of_capital, 0, 0.5};
       }},
  };
}

TEST(JointBacktests, RunsThatShareEntriesGetTheirLoneStatistics) {
  const std::vector<RuleCase> cases = rule_cases();
  std::vector<StrategySpec> strategies;
  for (const RuleCase& c : cases) {
    strategies.push_back(overnight_base());
    c.change(strategies.back());
  }
  std::vector<const StrategySpec*> specs;
  // specs points into strategies, so strategies must not grow after this loop or the pointers
  // would dangle.
  for (const StrategySpec& strategy : strategies) specs.push_back(&strategy);

  BacktestConfig small_account;
  small_account.starting_capital = 3000;
  BacktestConfig am_settled;
  am_settled.settlement = Settlement::am;
  for (const BacktestConfig& config : {BacktestConfig{}, small_account, am_settled}) {
    // The memo is built from the same market, and a null memo must give identical stats.
    const QuoteDeltas deltas(gappy_market());
    for (const QuoteDeltas* memo : {static_cast<const QuoteDeltas*>(nullptr), &deltas}) {
      const std::vector<BacktestStats> joint =
          joint_backtest_stats(specs, config, gappy_market(), memo);
      ASSERT_EQ(joint.size(), cases.size());
      for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto alone = run_backtest(strategies[i], config, gappy_market());
        ASSERT_TRUE(alone) << cases[i].name;
        // A run with neither trades nor skipped entries would make the comparison vacuous.
        EXPECT_GT(alone->stats.trades + alone->stats.skipped_entries, 0u) << cases[i].name;
        EXPECT_EQ(joint[i], alone->stats)
            << cases[i].name << ", capital " << config.starting_capital;
      }
    }
  }
}

TEST(JointBacktests, OrderOfTheRunsChangesNoRun) {
  std::vector<StrategySpec> strategies;
  for (const RuleCase& c : rule_cases()) {
    strategies.push_back(overnight_base());
    c.change(strategies.back());
  }
  std::vector<const StrategySpec*> forward;
  for (const StrategySpec& strategy : strategies) forward.push_back(&strategy);
  // These are the same pointers in reverse, so run i in forward is run size-1-i in backward.
  const std::vector<const StrategySpec*> backward(forward.rbegin(), forward.rend());
  const BacktestConfig config;
  // Each joint result must match its own counterpart whatever comes before it in the list.
  const std::vector<BacktestStats> ahead = joint_backtest_stats(forward, config, gappy_market());
  const std::vector<BacktestStats> behind = joint_backtest_stats(backward, config, gappy_market());
  for (std::size_t i = 0; i < strategies.size(); ++i) {
    EXPECT_EQ(ahead[i], behind[strategies.size() - 1 - i]) << i;
  }
}

TEST(JointBacktests, WhichStrategiesBuildTheSamePositions) {
  const StrategySpec base = overnight_base();
  struct Case {
    const char* name;
    std::function<void(StrategySpec&)> change;
    bool same;
  };
  // Exit rules, sizing, entry time, name and config leave the positions alone. A leg's strike, a
  // leg's DTE, the entry DTE and the leg count change them.
  const std::vector<Case> cases = {
      {"exit rules", [](StrategySpec& s) { s.exit.stop_loss_pct = 10; }, true},
      {"sizing and entry time",
       [](StrategySpec& s) {
         s.sizing.contracts = 5;
         s.entry.time_et = "10:00";
       },
       true},
      {"name and config",
       [](StrategySpec& s) {
         s.name = "other";
         s.config.slippage = 0;
       },
       true},
      {"a leg's delta", [](StrategySpec& s) { s.legs[0].strike.value = 0.2; }, false},
      {"a leg's DTE", [](StrategySpec& s) { s.legs[1].dte_override = 3; }, false},
      {"entry DTE", [](StrategySpec& s) { s.entry.dte = 2; }, false},
      {"a leg fewer", [](StrategySpec& s) { s.legs.pop_back(); }, false},
  };
  for (const Case& c : cases) {
    StrategySpec other = base;
    c.change(other);
    EXPECT_EQ(builds_same_positions(base, other), c.same) << c.name;
    // Only one direction is checked: equal shapes must hash equal, while different shapes may
    // still collide.
    if (c.same) {
      EXPECT_EQ(position_shape_hash(base), position_shape_hash(other)) << c.name;
    }
  }
}

}  // namespace
}  // namespace kestrune
