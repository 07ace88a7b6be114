// A back-test whose coming bars are solved ahead on other cores answers what a lone run does.

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/backtest.hpp"
#include "engine/default_strategy.hpp"
#include "engine/synth.hpp"

namespace kestrune {
namespace {

const std::vector<ChainSnapshot>& market() {
  static const std::vector<ChainSnapshot> market = [] {
    SynthConfig config;
    config.sessions = 6;
    return generate_synthetic_market(config);
  }();
  return market;
}

struct Case {
  std::string name;
  StrategySpec spec;
};

StrategySpec changed(auto change) {
  StrategySpec spec = default_strategy_spec();
  change(spec);
  return spec;
}

std::vector<Case> cases() {
  return {
      {"default strategy, one attempt a day", default_strategy_spec()},
      {"refused for capital at every bar",
       changed([](StrategySpec& s) { s.config.starting_capital = 1000; })},
      {"percent of capital", changed([](StrategySpec& s) {
         s.sizing = {SizingMode::percent_of_capital, 0, 10};
       })},
      {"re-entry after every exit, a day out", changed([](StrategySpec& s) {
         s.entry.dte = 1;
         s.entry.frequency = {FrequencyMode::on_exit, 0};
         s.exit.profit_target_pct = 10;
         s.exit.time_et.reset();
       })},
      {"several open at once, an entry at every bar", changed([](StrategySpec& s) {
         s.entry.frequency = {FrequencyMode::every_n_days, 0};
         s.entry.max_concurrent = 3;
         s.legs[0].strike.value = 0.3;
       })},
      {"no leg chosen by delta", changed([](StrategySpec& s) {
         s.legs[0].strike = {StrikeMode::offset_pct, -1};
         s.legs[2].strike = {StrikeMode::offset_pct, 1};
       })},
      {"refused before the walk", changed([](StrategySpec& s) { s.entry.time_et = "9:75"; })},
  };
}

TEST(BacktestOnCores, SameResultAsALoneRunForAnyNumberOfWorkers) {
  for (const Case& c : cases()) {
    const auto alone = run_backtest(c.spec, c.spec.config, market());
    for (std::size_t workers : {std::size_t{1}, std::size_t{2}, std::size_t{0}}) {
      EXPECT_EQ(run_backtest_on_cores(c.spec, c.spec.config, market(), workers), alone)
          << c.name << ", " << workers << " workers";
    }
  }
}

TEST(BacktestOnCores, EmptyListIsNoData) {
  const auto result = run_backtest_on_cores(default_strategy_spec(), BacktestConfig{}, {}, 0);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, BacktestError::Kind::no_data);
}

}  // namespace
}  // namespace kestrune
