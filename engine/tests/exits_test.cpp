/*
 * Tests how an open position is marked on a bar and how decide_exit chooses among stop, target,
 * days-to-expiry, days held and time of day. Most tests use a one-leg short put at strike 100 and
 * bars that quote that single put with bid equal to ask. When a position stays open, decide_exit
 * updates the position's last mark and quote hints. refine_exit places a stop or target crossing
 * between the last mark and the current bar when both fall on the same day, and close_position
 * turns an exit into a trade.
 */
#include "engine/exits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "engine/tests/chain_fixture.hpp"

namespace kestrune {
namespace {

using namespace kestrune::testing;

constexpr std::int32_t friday = monday + 4;

// A short put fills at a credit, so the entry value is -100 * entry_price, for example -300 at 3.
OpenPosition short_put_position(double entry_price, std::int32_t expiry,
                                std::int32_t entry_day = monday) {
  OpenPosition position;
  position.legs = {{100, entry_price, 1, expiry, OptionType::put, Side::short_}};
  position.quote_hints = {0};
  position.entry_day = entry_day;
  position.entry_minute = hm(9, 30);
  position.entry_value = -100 * entry_price;
  position.entry_commissions = 1;
  position.margin = 1000;
  return position;
}

// One quoted put at 100 expiring on `expiry`, bid = ask = price.
ChainSnapshot bar_at(std::int32_t day, std::uint16_t minute, double price, std::int32_t expiry) {
  ChainSnapshot snapshot;
  snapshot.day = day;
  snapshot.minute = minute;
  snapshot.spot = 100;
  snapshot.quotes = {{100, price, price, expiry, OptionType::put}};
  return snapshot;
}

// Packs spec and exit_minute into ExitRules and decides under plain_config.
ExitDecision decide(OpenPosition& position, const ExitSpec& spec,
                    std::optional<std::uint16_t> exit_minute, const ChainSnapshot& snapshot) {
  const BarContext bar{snapshot, true, snapshot.day, snapshot.spot};
  return decide_exit(position, ExitRules{spec, exit_minute}, plain_config(), bar);
}

TEST(MarkPosition, LegsAreMarkedAtTheCloseOutSide) {
  ChainSnapshot snapshot = bar_at(monday, hm(10, 0), 0, monday + 5);
  snapshot.quotes = {{100, 2.00, 2.40, monday + 5, OptionType::put}};
  const std::vector<PositionLeg> legs = {{100, 1, 2, monday + 5, OptionType::put, Side::short_},
                                         {100, 1, 3, monday + 5, OptionType::put, Side::long_}};
  std::vector<std::size_t> hints = {0, 0};
  const BarContext bar{snapshot, true, monday, 100};
  const auto mark = mark_position(legs, hints, 0.5, Settlement::pm, bar);
  ASSERT_TRUE(mark.has_value());
  EXPECT_DOUBLE_EQ(mark->prices[0], 2.30);
  EXPECT_DOUBLE_EQ(mark->prices[1], 2.10);
  EXPECT_EQ(mark->live_contracts, 5u);
}

TEST(MarkPosition, LiveContractsDoNotWrapAt32Bits) {
  const ChainSnapshot snapshot = bar_at(monday, hm(10, 0), 1, monday + 5);
  const std::vector<PositionLeg> legs = {
      {100, 1, 4'000'000'000u, monday + 5, OptionType::put, Side::short_},
      {100, 1, 4'000'000'000u, monday + 5, OptionType::put, Side::long_}};
  std::vector<std::size_t> hints = {0, 0};
  const auto mark = mark_position(legs, hints, 0, Settlement::pm, {snapshot, false, 0, 100});
  ASSERT_TRUE(mark.has_value());
  // 4e9 + 4e9 = 8e9 is larger than 4294967295, so the count is kept in a wider type.
  EXPECT_EQ(mark->live_contracts, 8'000'000'000u);
}

TEST(DecideExit, StopAndTargetThresholds) {
  struct Case {
    const char* name;
    double entry_price;
    double bar_price;
    std::optional<double> stop;
    std::optional<double> target;
    ExitOutcome outcome;
    ExitReason reason;
  };
  // The entry value is -300. A bar at 9 marks -900, a loss of 600 or 200 percent, so the stop
  // fires exactly at its threshold. A bar at 1.5 marks -150, a profit of 150 or 50 percent. With
  // thresholds of -10 percent an unchanged bar crosses both, and the stop wins.
  const std::vector<Case> cases = {
      {"stop at its threshold", 3, 9, 200, {}, ExitOutcome::closes, ExitReason::stop_loss},
      {"stop just short", 3, 8.9999, 200, {}, ExitOutcome::stays_open, {}},
      {"target at its threshold", 3, 1.5, {}, 50, ExitOutcome::closes, ExitReason::profit_target},
      {"target just short", 3, 1.5001, {}, 50, ExitOutcome::stays_open, {}},
      {"zero entry value tests neither", 0, 50, 1, 1, ExitOutcome::stays_open, {}},
      {"both crossed is a stop", 3, 3, -10, -10, ExitOutcome::closes, ExitReason::stop_loss},
  };
  for (const Case& c : cases) {
    OpenPosition position = short_put_position(c.entry_price, monday + 5);
    ExitSpec spec;
    spec.stop_loss_pct = c.stop;
    spec.profit_target_pct = c.target;
    const ExitDecision decision =
        decide(position, spec, std::nullopt, bar_at(monday, hm(10, 0), c.bar_price, monday + 5));
    EXPECT_EQ(decision.outcome, c.outcome) << c.name;
    if (c.outcome == ExitOutcome::closes) {
      ASSERT_TRUE(decision.exit.has_value()) << c.name;
      EXPECT_EQ(decision.exit->reason, c.reason) << c.name;
    } else {
      ASSERT_TRUE(position.last_mark.has_value()) << c.name;
      // An open position's last mark takes the bar's value, -100 times the bar price.
      EXPECT_EQ(position.last_mark->value, -100 * c.bar_price) << c.name;
    }
  }
}

TEST(DecideExit, NanEntryValueTestsNeitherThreshold) {
  OpenPosition position = short_put_position(3, monday + 5);
  position.entry_value = std::nan("");
  ExitSpec spec;
  spec.stop_loss_pct = 0;
  spec.profit_target_pct = 0;
  // Even 0-percent thresholds never fire when the entry value is NaN.
  EXPECT_EQ(decide(position, spec, std::nullopt, bar_at(monday, hm(10, 0), 3, monday + 5)).outcome,
            ExitOutcome::stays_open);
}

TEST(DecideExit, RulesInTheirFixedOrder) {
  struct Case {
    const char* name;
    ExitSpec spec;
    std::optional<std::uint16_t> exit_minute;
    ChainSnapshot bar;
    ExitReason reason;
  };
  ExitSpec stop_and_dte;
  stop_and_dte.stop_loss_pct = 100;
  stop_and_dte.at_dte = 5;
  ExitSpec dte_and_days;
  dte_and_days.at_dte = 5;
  dte_and_days.max_days_in_trade = 0;
  ExitSpec days_only;
  days_only.max_days_in_trade = 0;
  // The stop (bar 7 loses 400 of 300) beats at_dte 5 with expiry 5 days out. at_dte beats zero
  // days held and a passed exit minute. Days held beats time of day, and time of day fires at the
  // same minute on the entry day.
  const std::vector<Case> cases = {
      {"stop before dte",
       stop_and_dte,
       {},
       bar_at(monday, hm(10, 0), 7, monday + 5),
       ExitReason::stop_loss},
      {"dte before days held and time", dte_and_days, hm(9, 0),
       bar_at(monday, hm(10, 0), 3, monday + 5), ExitReason::dte},
      {"days held before time", days_only, hm(9, 0), bar_at(monday, hm(10, 0), 3, monday + 5),
       ExitReason::max_days},
      {"time of day on the entry day",
       {},
       hm(10, 0),
       bar_at(monday, hm(10, 0), 3, monday + 5),
       ExitReason::time_of_day},
  };
  for (const Case& c : cases) {
    OpenPosition position = short_put_position(3, monday + 5);
    const ExitDecision decision = decide(position, c.spec, c.exit_minute, c.bar);
    ASSERT_EQ(decision.outcome, ExitOutcome::closes) << c.name;
    EXPECT_EQ(decision.exit->reason, c.reason) << c.name;
    // Only stop and target crossings are interpolated, so other reasons carry no exit moment.
    EXPECT_FALSE(decision.exit->exit_at.has_value()) << c.name;
    EXPECT_EQ(decision.exit->exit_commissions, 1) << c.name;
  }
}

TEST(DecideExit, CalendarRulesCountDays) {
  struct Case {
    const char* name;
    ExitSpec spec;
    std::int32_t day;
    ExitOutcome outcome;
  };
  ExitSpec at_dte_1;
  at_dte_1.at_dte = 1;
  ExitSpec three_days;
  three_days.max_days_in_trade = 3;
  // With expiry on Friday and entry on Monday, Wednesday is 2 days from expiry and 2 days held,
  // while Thursday is 1 and 3, so both rules close on Thursday.
  const std::vector<Case> cases = {
      {"dte 1 on wednesday", at_dte_1, monday + 2, ExitOutcome::stays_open},
      {"dte 1 on thursday", at_dte_1, monday + 3, ExitOutcome::closes},
      {"three days on wednesday", three_days, monday + 2, ExitOutcome::stays_open},
      {"three days on thursday", three_days, monday + 3, ExitOutcome::closes},
  };
  for (const Case& c : cases) {
    OpenPosition position = short_put_position(3, friday);
    EXPECT_EQ(decide(position, c.spec, std::nullopt, bar_at(c.day, hm(9, 30), 3, friday)).outcome,
              c.outcome)
        << c.name;
  }
}

TEST(DecideExit, LegWithoutQuoteIsLeftAloneKeepingItsMark) {
  OpenPosition position = short_put_position(3, monday + 5);
  ExitSpec spec;
  spec.time_et = "15:45";
  // 15:40 is before the exit minute, so the position stays open and is marked at 2.
  ASSERT_EQ(decide(position, spec, hm(15, 45), bar_at(monday, hm(15, 40), 2, monday + 5)).outcome,
            ExitOutcome::stays_open);
  const LastMark mark = *position.last_mark;
  ChainSnapshot unquoted = bar_at(monday, hm(15, 45), 2, monday + 5);
  unquoted.quotes.clear();
  // At 15:45 the leg has no quote, so nothing is decided and the earlier mark is kept.
  EXPECT_EQ(decide(position, spec, hm(15, 45), unquoted).outcome, ExitOutcome::left_alone);
  EXPECT_EQ(position.last_mark, mark);
  // The next quoted bar, at 15:50, closes by time of day at its own price of 2.5.
  const ExitDecision decision =
      decide(position, spec, hm(15, 45), bar_at(monday, hm(15, 50), 2.5, monday + 5));
  ASSERT_EQ(decision.outcome, ExitOutcome::closes);
  EXPECT_EQ(decision.exit->reason, ExitReason::time_of_day);
  EXPECT_EQ(decision.exit->exit_prices, std::vector<double>{2.5});
}

TEST(DecideExit, HintFollowsTheQuote) {
  OpenPosition position = short_put_position(3, monday + 5);
  ChainSnapshot snapshot = bar_at(monday, hm(10, 0), 2, monday + 5);
  // The inserted put for another expiry moves the matching quote to index 1.
  snapshot.quotes.insert(snapshot.quotes.begin(), {100, 9, 9, monday + 6, OptionType::put});
  EXPECT_EQ(decide(position, {}, std::nullopt, snapshot).outcome, ExitOutcome::stays_open);
  EXPECT_EQ(position.quote_hints, std::vector<std::size_t>{1});
  EXPECT_EQ(position.last_mark->prices, std::vector<double>{2});
}

TEST(RefineExit, SameDayCrossingIsInterpolatedToTheSecond) {
  OpenPosition position = short_put_position(3, monday + 5);
  // The last mark is -300 at 10:00, and the bar at 10:05 marks -100. The target's -150 is 150 of
  // the 200 change, three quarters of 300 seconds, which is 225 s and gives 10:03:45 at price 1.5.
  position.last_mark = LastMark{{3}, monday, hm(10, 0), -300};
  ExitSpec spec;
  spec.profit_target_pct = 50;
  const ExitDecision decision =
      decide(position, spec, std::nullopt, bar_at(monday, hm(10, 5), 1, monday + 5));
  ASSERT_EQ(decision.outcome, ExitOutcome::closes);
  const PositionExit& exit = *decision.exit;
  EXPECT_EQ(exit.reason, ExitReason::profit_target);
  EXPECT_EQ(exit.exit_at, (ExitMoment{monday, hm(10, 3), 45}));
  EXPECT_EQ(exit.exit_value, -150);
  EXPECT_EQ(exit.exit_prices, std::vector<double>{1.5});
  EXPECT_EQ(exit.exit_commissions, 1);

  const Trade trade = close_position(std::move(position), monday, hm(10, 5), exit);
  EXPECT_EQ(trade.exit_time, (Timestamp{monday, hm(10, 3)}));
  EXPECT_EQ(trade.exit_second, 45);
  // pnl is the exit value -150 less the entry value -300 less both commissions of 1, which is 148.
  EXPECT_EQ(trade.pnl, -150 - -300 - 2);
}

TEST(RefineExit, LastMarkOfAnotherDayExitsAtTheBar) {
  OpenPosition position = short_put_position(3, monday + 5);
  position.last_mark = LastMark{{3}, monday, hm(15, 55), -300};
  ExitSpec spec;
  spec.profit_target_pct = 50;
  const ExitDecision decision =
      decide(position, spec, std::nullopt, bar_at(monday + 1, hm(10, 5), 1, monday + 5));
  ASSERT_EQ(decision.outcome, ExitOutcome::closes);
  EXPECT_FALSE(decision.exit->exit_at.has_value());
  EXPECT_EQ(decision.exit->exit_value, -100);
  const Trade trade = close_position(std::move(position), monday + 1, hm(10, 5), *decision.exit);
  EXPECT_EQ(trade.exit_time, (Timestamp{monday + 1, hm(10, 5)}));
  EXPECT_EQ(trade.exit_second, 0);
}

TEST(RefineExit, StopCrossingAndTheLastSecond) {
  struct Case {
    const char* name;
    double from;
    double to;
    double threshold;
    ExitReason reason;
    std::optional<ExitMoment> at;
    double value;
  };
  // The bar comes 180 s after the mark. -400 is a third of the way from -300 to -600, 60 s in, at
  // 10:01:00. A target equal to the bar's value lands at 10:03:00. A threshold of -149 is never
  // reached, so there is no moment and the bar's -150 is kept.
  const std::vector<Case> cases = {
      {"stop a third of the way", -300, -600, -400, ExitReason::stop_loss,
       ExitMoment{monday, hm(10, 1), 0}, -400},
      {"target met only at the bar", -300, -150, -150, ExitReason::profit_target,
       ExitMoment{monday, hm(10, 3), 0}, -150},
      {"no crossing even at the bar", -300, -150, -149, ExitReason::profit_target, std::nullopt,
       -150},
  };
  for (const Case& c : cases) {
    // A short put at strike 100 marks at -100 times its price, so a price of -from / 100
    // reproduces the mark value from.
    const std::optional<LastMark> last = LastMark{{-c.from / 100}, monday, hm(10, 0), c.from};
    const ChainSnapshot snapshot = bar_at(monday, hm(10, 3), -c.to / 100, monday + 5);
    const PositionExit exit = refine_exit(last, MarkResult{{-c.to / 100}, 1}, c.to, c.threshold,
                                          c.reason, plain_config(), {snapshot, true, monday, 100});
    EXPECT_EQ(exit.exit_at, c.at) << c.name;
    EXPECT_EQ(exit.exit_value, c.value) << c.name;
    EXPECT_EQ(exit.reason, c.reason) << c.name;
    EXPECT_EQ(exit.exit_commissions, 1) << c.name;
  }
}

}  // namespace
}  // namespace kestrune
