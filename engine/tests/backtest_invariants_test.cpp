/*
 * Property test of run_backtest. A seeded generator builds random strategies and configurations,
 * and each is run on three small synthetic markets. The results must show an equity curve aligned
 * with the bars, final equity equal to capital plus trade P&L, and trades that respect entry and
 * exit times and leg counts. No bar may hold more open positions than max_concurrent, and a repeat
 * run must give an equal result.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "engine/backtest.hpp"
#include "engine/synth.hpp"
#include "engine/time_et.hpp"

namespace kestrune {
namespace {

bool before_or_at(const Timestamp& a, const Timestamp& b) {
  return a.date < b.date || (a.date == b.date && a.minute_et <= b.minute_et);
}

// Minutes after midnight become "HH:MM" one digit at a time, so 570 gives "09:30"; only minutes
// below 6000 fit the two hour digits.
std::string time_text(int minute) {
  std::string text = "00:00";
  text[0] = static_cast<char>('0' + minute / 600);
  text[1] = static_cast<char>('0' + minute / 60 % 10);
  text[3] = static_cast<char>('0' + minute % 60 / 10);
  text[4] = static_cast<char>('0' + minute % 10);
  return text;
}

class StrategyMaker {
 public:
  // The seed is fixed, so every run of the test sees the same strategies and configurations.
  explicit StrategyMaker(std::uint64_t seed) : random_(seed) {}

  StrategySpec strategy() {
    StrategySpec spec;
    spec.name = "generated";
    // pick is inclusive at both ends, so 1 to 4 legs.
    const int legs = pick(1, 4);
    for (int i = 0; i < legs; ++i) spec.legs.push_back(leg());
    spec.entry.dte = static_cast<std::uint32_t>(pick(0, 3));
    // Entry falls between 09:30 and 15:00, inside the synthetic session.
    spec.entry.time_et = time_text(pick(570, 900));
    spec.entry.frequency = {static_cast<FrequencyMode>(pick(0, 2)),
                            static_cast<std::uint32_t>(pick(0, 3))};
    spec.entry.max_concurrent = static_cast<std::uint32_t>(pick(1, 3));
    if (coin()) spec.exit.profit_target_pct = pick(10, 90);
    if (coin()) spec.exit.stop_loss_pct = pick(50, 300);
    if (coin()) spec.exit.time_et = time_text(pick(600, 960));
    if (coin()) spec.exit.at_dte = static_cast<std::uint32_t>(pick(0, 2));
    if (coin()) spec.exit.max_days_in_trade = static_cast<std::uint32_t>(pick(0, 3));
    spec.sizing = coin() ? Sizing{SizingMode::contracts, static_cast<std::uint32_t>(pick(1, 3)), 0}
                         : Sizing{SizingMode::percent_of_capital, 0, double(pick(5, 60))};
    return spec;
  }

  BacktestConfig config() {
    BacktestConfig config;
    config.starting_capital = std::array{1e6, 1e5, 2e4}[static_cast<std::size_t>(pick(0, 2))];
    config.slippage = pick(0, 4) * 0.25;
    config.settlement = coin() ? Settlement::am : Settlement::pm;
    return config;
  }

 private:
  LegSpec leg() {
    LegSpec leg;
    leg.option_type = coin() ? OptionType::call : OptionType::put;
    leg.side = coin() ? Side::long_ : Side::short_;
    leg.quantity = static_cast<std::uint32_t>(pick(1, 2));
    switch (pick(0, 2)) {
      case 0:
        leg.strike = {StrikeMode::delta, pick(5, 50) / 100.0};
        break;
      case 1:
        leg.strike = {StrikeMode::offset_pct, pick(-30, 30) / 10.0};
        break;
      default:
        // Absolute strikes run from 4800 to 5200 in steps of 25, around the default start spot of
        // 5000.
        leg.strike = {StrikeMode::absolute, 4800.0 + pick(0, 16) * 25};
        break;
    }
    if (pick(0, 4) == 0) leg.dte_override = static_cast<std::uint32_t>(pick(0, 2));
    return leg;
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool coin() { return pick(0, 1) == 1; }

  std::mt19937_64 random_;
};

TEST(BacktestInvariants, HoldOverGeneratedStrategiesAndMarkets) {
  StrategyMaker maker(20240607);

  // The maker is not reseeded per market, so each market gets different strategies.
  for (std::uint64_t market_seed : {1u, 2u, 3u}) {
    SynthConfig synth;
    synth.seed = market_seed;
    synth.sessions = 6;
    // 15-minute bars over 6 sessions keep each market small: 27 bars a day.
    synth.bar_minutes = 15;
    synth.strikes_each_side = 12;
    const std::vector<ChainSnapshot> market = generate_synthetic_market(synth);
    for (int run = 0; run < 40; ++run) {
      const StrategySpec spec = maker.strategy();
      const BacktestConfig config = maker.config();
      const auto result = run_backtest(spec, config, market);
      // Every generated strategy must be accepted on these markets; a refusal stops the test.
      ASSERT_TRUE(result.has_value());
      SCOPED_TRACE(::testing::Message() << "market " << market_seed << " run " << run);

      ASSERT_EQ(result->equity_curve.size(), market.size());
      for (std::size_t i = 0; i < market.size(); ++i) {
        EXPECT_EQ(result->equity_curve[i].time, (Timestamp{market[i].day, market[i].minute}));
      }
      double final_equity = config.starting_capital;
      for (const Trade& trade : result->trades) final_equity += trade.pnl;
      // Exact double equality: the last equity point must match capital plus the trades' pnl added
      // in trade order.
      EXPECT_EQ(result->equity_curve.back().equity, final_equity);
      EXPECT_EQ(result->stats.final_equity, final_equity);

      const std::uint16_t entry_minute = *parse_time_et(spec.entry.time_et);
      const Timestamp last{market.back().day, market.back().minute};
      for (const Trade& trade : result->trades) {
        EXPECT_EQ(trade.pnl, trade.exit_value - trade.entry_value - trade.commissions);
        EXPECT_GE(trade.entry_time.minute_et, entry_minute);
        if (spec.exit.time_et) {
          EXPECT_LT(trade.entry_time.minute_et, *parse_time_et(*spec.exit.time_et));
        }
        EXPECT_TRUE(before_or_at(trade.entry_time, trade.exit_time));
        EXPECT_EQ(trade.legs.size(), spec.legs.size());
        if (trade.reason == ExitReason::end_of_data) {
          // A trade still open when the data ends must be closed at the last snapshot.
          EXPECT_EQ(trade.exit_time, last);
        }
      }

      // Positions open right after each bar's entry: opened by then, closed after it.
      for (const ChainSnapshot& bar : market) {
        const Timestamp now{bar.day, bar.minute};
        const auto open =
            std::count_if(result->trades.begin(), result->trades.end(), [&](const Trade& trade) {
              // A trade counts as open at this bar if it entered at or before the bar and either
              // ran to the end of data or exits after the bar.
              return before_or_at(trade.entry_time, now) &&
                     (trade.reason == ExitReason::end_of_data ||
                      !before_or_at(trade.exit_time, now));
            });
        EXPECT_LE(static_cast<std::uint64_t>(open), spec.entry.max_concurrent);
      }

      // A second run on the same inputs must give an equal result.
      EXPECT_EQ(run_backtest(spec, config, market), result);
    }
  }
}

}  // namespace
}  // namespace kestrune
