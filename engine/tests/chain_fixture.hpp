#pragma once
// Hand-made chains for the back-test tests: every bar lists puts at strike 100 (and, when
// asked, 90) for a few expiries from the bar's own day on, all at one price with bid = ask.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/chain.hpp"
#include "engine/strategy.hpp"

namespace kestrune::testing {

constexpr std::int32_t monday = 20003;  // 2024-10-07

constexpr std::uint16_t hm(int hour, int minute) {
  return static_cast<std::uint16_t>(hour * 60 + minute);
}

struct FixtureBar {
  std::int32_t day = monday;
  std::uint16_t minute = 570;
  double spot = 100;
  double price = 1;
  int expiries = 8;  // listed from the bar's day on; 0 lists nothing
};

inline ChainSnapshot fixture_snapshot(const FixtureBar& bar) {
  ChainSnapshot snapshot;
  snapshot.day = bar.day;
  snapshot.minute = bar.minute;
  snapshot.spot = bar.spot;
  for (int e = 0; e < bar.expiries; ++e) {
    snapshot.quotes.push_back({100, bar.price, bar.price, bar.day + e, OptionType::put});
  }
  return snapshot;
}

inline std::vector<ChainSnapshot> fixture_market(const std::vector<FixtureBar>& bars) {
  std::vector<ChainSnapshot> market;
  for (const FixtureBar& bar : bars) market.push_back(fixture_snapshot(bar));
  return market;
}

// Every `step` minutes from `first` to `last`, on each of `days`, at one price.
inline std::vector<FixtureBar> fixture_bars(std::vector<std::int32_t> days, std::uint16_t first,
                                            std::uint16_t last, std::uint16_t step,
                                            double price = 1) {
  std::vector<FixtureBar> bars;
  for (std::int32_t day : days) {
    for (int minute = first; minute <= last; minute += step) {
      bars.push_back({day, static_cast<std::uint16_t>(minute), 100, price});
    }
  }
  return bars;
}

inline LegSpec short_put_at_100() {
  LegSpec leg;
  leg.option_type = OptionType::put;
  leg.side = Side::short_;
  leg.strike = {StrikeMode::absolute, 100};
  return leg;
}

inline StrategySpec short_put_strategy(std::uint32_t dte, std::string entry_time) {
  StrategySpec spec;
  spec.name = "short put";
  spec.underlying = "TEST";
  spec.legs = {short_put_at_100()};
  spec.entry.dte = dte;
  spec.entry.time_et = std::move(entry_time);
  spec.entry.frequency = {FrequencyMode::daily, 0};
  spec.entry.max_concurrent = 1;
  spec.sizing = {SizingMode::contracts, 1, 0};
  return spec;
}

inline BacktestConfig plain_config() {
  BacktestConfig config;
  config.starting_capital = 10000;
  config.commission_per_contract = 1;
  config.slippage = 0;
  config.contract_multiplier = 100;
  config.margin_model = MarginModel::index;
  config.settlement = Settlement::pm;
  return config;
}

}  // namespace kestrune::testing
