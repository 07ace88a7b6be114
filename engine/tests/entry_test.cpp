/*
 * Tests open_position and attempt_entry, which turn a strategy and one chain snapshot into an open
 * position or an outcome. The open_position tests cover how an expiry is chosen from a target
 * days-to-expiry and how a strike is chosen by percent offset, absolute value or delta. They also
 * cover quantity limits, fill prices with slippage, and entry value, commissions and margin. The
 * attempt_entry tests check sizing against closed equity and margin in use, and which checks
 * refuse or skip an entry. The helpers build quotes with bid equal to ask and snapshots on kDay at
 * minute 575 with spot 5000 and rate 0.05.
 */
#include "engine/entry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/pricing.hpp"
#include "engine/quote_lookup.hpp"

namespace kestrune {
namespace {

// Every expiry in these tests is written as an offset from this day.
constexpr std::int32_t kDay = 20000;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr auto kCall = OptionType::call;
constexpr auto kPut = OptionType::put;

// bid and ask are both price, so the mid is price and a fill at the mid pays no spread.
OptionQuote quote(OptionType type, double strike, double price, std::int32_t expiry = kDay) {
  return {strike, price, price, expiry, type};
}

ChainSnapshot snapshot_of(QuoteList quotes, double spot = 5000, std::uint16_t minute = 575) {
  ChainSnapshot snapshot;
  snapshot.quotes = std::move(quotes);
  snapshot.day = kDay;
  snapshot.minute = minute;
  snapshot.spot = spot;
  snapshot.rate = 0.05;
  return snapshot;
}

// Builds a leg whose strike is chosen by mode and value, with no days-to-expiry override.
LegSpec leg(OptionType type, Side side, StrikeMode mode, double value, std::uint32_t quantity = 1) {
  return {type, side, quantity, {mode, value}, std::nullopt};
}

// dte defaults to 0, so legs aim at expiries on the bar's own day.
StrategySpec strategy(std::vector<LegSpec> legs, std::uint32_t dte = 0) {
  StrategySpec spec;
  spec.legs = std::move(legs);
  spec.entry.dte = dte;
  return spec;
}

BacktestConfig config(double slippage = 0) {
  BacktestConfig c;
  c.slippage = slippage;
  return c;
}

// A listed offset of a few days before or after dte may be chosen, or nothing when none is near
// enough.
struct ExpiryCase {
  std::uint32_t dte;
  std::vector<std::int32_t> listed;  // expiries as offsets from the bar's day, in list order
  std::optional<std::int32_t> chosen;
};

TEST(OpenPositionTest, ExpiryChoice) {
  // Traced from the rows: the nearest listed expiry wins and the first listed wins a tie, so {6,
  // 8} gives 6 and {8, 6} gives 8. Accepted distances grow with dte: 3 days but not 4 at dte 7, 4
  // but not 5 at 16, and 25 but not 26 at 100. Past expiries such as -1 are never chosen, and the
  // largest dte finds nothing even 400000 days out.
  const ExpiryCase cases[] = {
      {0, {0, 1}, 0},
      {0, {1, 0}, 0},
      {7, {6, 8}, 6},
      {7, {8, 6}, 8},
      {7, {11}, std::nullopt},
      {7, {10}, 10},
      {40, {30, 45}, 45},
      {16, {20}, 20},
      {16, {21}, std::nullopt},
      {100, {75}, 75},
      {100, {74}, std::nullopt},
      {0, {-1, 2}, 2},
      {0, {-1}, std::nullopt},
      {0, {}, std::nullopt},
      {4294967295u, {0, 1, 400000}, std::nullopt},
  };
  for (const ExpiryCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "dte " << c.dte << " listed " << ::testing::PrintToString(c.listed));
    QuoteList quotes;
    for (const std::int32_t offset : c.listed)
      quotes.push_back(quote(kPut, 5000, 1, kDay + offset));
    const auto position =
        open_position(strategy({leg(kPut, Side::short_, StrikeMode::absolute, 5000)}, c.dte),
                      config(), snapshot_of(quotes), 1);
    ASSERT_EQ(position.has_value(), c.chosen.has_value());
    if (position) {
      EXPECT_EQ(position->legs[0].expiry, kDay + *c.chosen);
    }
  }
}

TEST(OpenPositionTest, DteOverrideAppliesToItsLegOnly) {
  StrategySpec spec = strategy({leg(kPut, Side::short_, StrikeMode::absolute, 5000),
                                leg(kPut, Side::long_, StrikeMode::absolute, 5000)});
  // The override sends leg 1 to day 28, 2 days from 30 against 5 for day 35, while leg 0 keeps dte
  // 0 and takes kDay.
  spec.legs[1].dte_override = 30;
  const ChainSnapshot snapshot =
      snapshot_of({quote(kPut, 5000, 1, kDay), quote(kPut, 5000, 9, kDay + 1),
                   quote(kPut, 5000, 20, kDay + 28), quote(kPut, 5000, 22, kDay + 35)});
  const auto position = open_position(spec, config(), snapshot, 1);
  ASSERT_TRUE(position);
  EXPECT_EQ(position->legs[0].expiry, kDay);
  EXPECT_EQ(position->legs[1].expiry, kDay + 28);
}

struct StrikeCase {
  const char* what;
  StrikeMode mode;
  double value;
  QuoteList quotes;
  std::optional<double> chosen;
};

TEST(OpenPositionTest, StrikeChoiceByOffsetAndAbsolute) {
  // An offset of -2 percent of spot 5000 aims at 4900. 4910 is 10 away and beats 4850 at 50, and
  // the call at 4900 is ignored because the leg is a put. For absolute 5030, 5025 is 5 away. The
  // last row has a put only at kDay + 1, while dte 0 picks kDay from the call, so no put strike is
  // found.
  const StrikeCase cases[] = {
      {"offset -2 aims at 4900",
       StrikeMode::offset_pct,
       -2,
       {quote(kPut, 4850, 1), quote(kPut, 4910, 1), quote(kCall, 4900, 1)},
       4910},
      {"equally near: the first listed",
       StrikeMode::offset_pct,
       -2,
       {quote(kPut, 4895, 1), quote(kPut, 4905, 1)},
       4895},
      {"equally near, other order",
       StrikeMode::offset_pct,
       -2,
       {quote(kPut, 4905, 1), quote(kPut, 4895, 1)},
       4905},
      {"absolute",
       StrikeMode::absolute,
       5030,
       {quote(kPut, 5000, 1), quote(kPut, 5025, 1), quote(kPut, 5050, 1)},
       5025},
      {"only the other right listed",
       StrikeMode::absolute,
       5000,
       {quote(kCall, 5000, 1)},
       std::nullopt},
      {"only another expiry of the right",
       StrikeMode::absolute,
       5000,
       {quote(kCall, 5000, 1, kDay), quote(kPut, 5000, 1, kDay + 1)},
       std::nullopt},
  };
  for (const StrikeCase& c : cases) {
    const auto position = open_position(strategy({leg(kPut, Side::long_, c.mode, c.value)}),
                                        config(), snapshot_of(c.quotes), 1);
    ASSERT_EQ(position.has_value(), c.chosen.has_value()) << c.what;
    if (position) {
      EXPECT_EQ(position->legs[0].strike, *c.chosen) << c.what;
    }
  }
}

// Puts one day out priced at volatility 0.2, so their deltas are far apart: about -0.01 at 4850,
// -0.16 at 4940 and -0.5 at 5000.
QuoteList puts_priced_at_20_percent(std::uint16_t minute) {
  // The puts expire one day after kDay and are priced with bs_price at spot 5000, rate 0.05 and
  // dividend 0, so their implied volatility solves back to 0.2.
  const double years = time_to_expiry(kDay + 1, kDay, minute);
  QuoteList quotes;
  for (const double strike : {4850.0, 4940.0, 5000.0}) {
    quotes.push_back(
        quote(kPut, strike, bs_price(kPut, 5000, strike, years, 0.2, 0.05, 0), kDay + 1));
  }
  return quotes;
}

TEST(OpenPositionTest, StrikeChoiceByDelta) {
  const std::uint16_t minute = 600;
  const QuoteList puts = puts_priced_at_20_percent(minute);
  // Guards the fixture's assumption that the 4940 put sits near delta -0.16.
  ASSERT_NEAR(
      option_greeks(kPut, 5000, 4940, time_to_expiry(kDay + 1, kDay, minute), 0.2, 0.05, 0).delta,
      -0.16, 0.03);
  OptionQuote zero_mid = puts[1];
  // A bid of -0.5 and an ask of 0.5 give a mid of exactly zero.
  zero_mid.bid = -0.5;
  zero_mid.ask = 0.5;
  OptionQuote nan_bid = puts[1];
  nan_bid.bid = kNaN;
  OptionQuote nan_ask = puts[1];
  nan_ask.ask = kNaN;
  // With 4940 unsolvable, 4850 (delta about -0.01, 0.15 from the target) beats 5000 (0.34 from
  // it). With only 5000 solvable, 5000 is taken. With nothing solvable, no position opens.
  const StrikeCase cases[] = {
      {"delta 0.16", StrikeMode::delta, 0.16, puts, 4940},
      {"delta -0.16 selects alike", StrikeMode::delta, -0.16, puts, 4940},
      {"delta 0.5", StrikeMode::delta, 0.5, puts, 5000},
      {"a zero mid has no volatility", StrikeMode::delta, 0.16, {puts[0], zero_mid, puts[2]}, 4850},
      {"a NaN bid has no volatility", StrikeMode::delta, 0.16, {puts[0], nan_bid, puts[2]}, 4850},
      {"a NaN ask has no volatility", StrikeMode::delta, 0.16, {nan_ask, puts[2]}, 5000},
      {"no candidate solves", StrikeMode::delta, 0.16, {zero_mid, nan_bid}, std::nullopt},
  };
  for (const StrikeCase& c : cases) {
    // dte 1, because every put here expires on kDay + 1.
    const auto position = open_position(strategy({leg(kPut, Side::short_, c.mode, c.value)}, 1),
                                        config(), snapshot_of(c.quotes, 5000, minute), 1);
    ASSERT_EQ(position.has_value(), c.chosen.has_value()) << c.what;
    if (position) {
      EXPECT_EQ(position->legs[0].strike, *c.chosen) << c.what;
    }
  }
}

TEST(OpenPositionTest, NoDeltaChoiceAtOrAfterFourPmOfTheExpiryDay) {
  const QuoteList today = {quote(kPut, 4950, 1.0), quote(kPut, 5000, 5.0)};
  const StrategySpec spec = strategy({leg(kPut, Side::short_, StrikeMode::delta, 0.16)});
  // Minute 959 is 15:59 and minute 960 is 16:00, so on an expiry-day chain a delta strike can be
  // chosen only before 960.
  EXPECT_TRUE(open_position(spec, config(), snapshot_of(today, 4990, 959), 1));
  EXPECT_FALSE(open_position(spec, config(), snapshot_of(today, 4990, 960), 1));
  EXPECT_FALSE(open_position(spec, config(), snapshot_of(today, 4990, 1000), 1));
}

// The leg quantity times the contract count, summed over legs, must be non-zero and at most
// 4294967295.
TEST(OpenPositionTest, QuantityMustBeNonZeroAndFitIn32Bits) {
  const ChainSnapshot snapshot = snapshot_of({quote(kPut, 5000, 1), quote(kCall, 5000, 1)});
  const auto one_leg = [](std::uint32_t quantity) {
    return strategy({leg(kPut, Side::long_, StrikeMode::absolute, 5000, quantity)});
  };
  EXPECT_FALSE(open_position(one_leg(0), config(), snapshot, 5));
  EXPECT_FALSE(open_position(one_leg(5), config(), snapshot, 0));
  // 65536 * 65536 = 2^32 overflows, while 65535 * 65537 = 2^32 - 1 just fits.
  EXPECT_FALSE(open_position(one_leg(65536), config(), snapshot, 65536));
  const auto largest = open_position(one_leg(65535), config(), snapshot, 65537);
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->legs[0].quantity, 4294967295u);
  // Each leg fits but the total does not.
  const StrategySpec two_legs = strategy({leg(kPut, Side::long_, StrikeMode::absolute, 5000, 2),
                                          leg(kCall, Side::long_, StrikeMode::absolute, 5000, 2)});
  // Four contracts per unit: 4 * 1073741823 = 4294967292 fits and 4 * 1073741824 = 2^32 does not.
  EXPECT_TRUE(open_position(two_legs, config(), snapshot, 1073741823));
  EXPECT_FALSE(open_position(two_legs, config(), snapshot, 1073741824));
}

QuoteList condor_quotes() {
  return {quote(kPut, 4800, 0.50), quote(kPut, 4900, 2.00), quote(kCall, 5100, 2.00),
          quote(kCall, 5200, 0.50)};
}

StrategySpec condor() {
  return strategy({leg(kPut, Side::short_, StrikeMode::absolute, 4900),
                   leg(kPut, Side::long_, StrikeMode::absolute, 4800),
                   leg(kCall, Side::short_, StrikeMode::absolute, 5100),
                   leg(kCall, Side::long_, StrikeMode::absolute, 5200)});
}

// At two contracts, the shorts sell 2.00 * 2 * 100 twice for -800 and the longs buy 0.50 * 2 * 100
// twice for +200, giving an entry value of -600. Eight contracts pay 0.65 each. The margin of
// 19400 is 2 * 9700, which matches the 100-point wing times 100 less the 300 credit.
TEST(OpenPositionTest, IronCondorValuesCommissionsAndMargin) {
  const auto position = open_position(condor(), config(), snapshot_of(condor_quotes()), 2);
  ASSERT_TRUE(position);
  EXPECT_EQ(position->legs[0], (PositionLeg{4900, 2.00, 2, kDay, kPut, Side::short_}));
  EXPECT_EQ(position->legs[3], (PositionLeg{5200, 0.50, 2, kDay, kCall, Side::long_}));
  EXPECT_DOUBLE_EQ(position->entry_value, -600);
  EXPECT_DOUBLE_EQ(position->entry_commissions, 8 * 0.65);
  EXPECT_DOUBLE_EQ(position->margin, 19400);
  // Each hint is the index where its leg's quote was found. Here all four are 0, the index of the
  // first quote.
  EXPECT_EQ(position->quote_hints, (std::vector<std::size_t>{0, 0, 0, 0}));
  EXPECT_FALSE(position->last_mark);
  EXPECT_EQ(position->entry_day, kDay);
  EXPECT_EQ(position->entry_minute, 575);
}

TEST(OpenPositionTest, FillsPayTheSlippage) {
  // The put's mid is 1.10 with a half spread of 0.10, and the call's mid is 0.05 with a half
  // spread of 0.05.
  const ChainSnapshot snapshot =
      snapshot_of({{5000, 1.00, 1.20, kDay, kPut}, {5000, 0, 0.10, kDay, kCall}});
  const StrategySpec spec = strategy({leg(kPut, Side::long_, StrikeMode::absolute, 5000),
                                      leg(kPut, Side::short_, StrikeMode::absolute, 5000),
                                      leg(kCall, Side::short_, StrikeMode::absolute, 5000)});
  const auto position = open_position(spec, config(0.5), snapshot, 1);
  ASSERT_TRUE(position);
  // Slippage 0.5 moves each fill half of the half spread against the trader: the long buys at 1.10
  // + 0.05, the short sells at 1.10 - 0.05, and the call sells at 0.05 - 0.025.
  EXPECT_DOUBLE_EQ(position->legs[0].entry_price, 1.15);
  EXPECT_DOUBLE_EQ(position->legs[1].entry_price, 1.05);
  EXPECT_DOUBLE_EQ(position->legs[2].entry_price, 0.025);
  EXPECT_NEAR(position->entry_value, 115 - 105 - 2.5, 1e-9);
  // At slippage 1 the short call fills at its bid of 0.
  EXPECT_EQ(open_position(spec, config(1), snapshot, 1)->legs[2].entry_price, 0.0);
}

struct AttemptCase {
  const char* what;
  Sizing sizing;
  double closed_equity;
  double margin_in_use;
  EntryOutcome outcome;
  std::uint32_t contracts;
};

// Sizes by a percentage of capital, with no fixed contract count.
Sizing percent(double p) {
  return {SizingMode::percent_of_capital, 0, p};
}
Sizing contracts(std::uint32_t n) {
  return {SizingMode::contracts, n, 0};
}

// Worked rows: 50 percent of 100000 buys floor(50000 / 9700) = 5, and 5 percent is 5000, below one
// margin. Free capital 20000 caps the budget at 2 contracts. 1e300 reaches the 32-bit cap, and
// four legs then overflow. A NaN margin in use leaves the 50000 budget at 5. Three fixed contracts
// need 29100 of the 30000 free, while four need 38800 and are refused.
TEST(AttemptEntryTest, SizingAndCapital) {
  // The condor's margin is 9700 a contract.
  const AttemptCase cases[] = {
      {"five contracts of 50 percent", percent(50), 100000, 0, EntryOutcome::opened, 5},
      {"5 percent affords none", percent(5), 100000, 0, EntryOutcome::refused_for_capital, 0},
      {"free capital below the budget", percent(50), 100000, 80000, EntryOutcome::opened, 2},
      {"four legs at the 32-bit limit do not fit", percent(100), 1e300, 0, EntryOutcome::not_opened,
       0},
      {"a NaN count builds nothing", percent(50), kNaN, 0, EntryOutcome::not_opened, 0},
      {"a NaN free capital leaves the budget alone", percent(50), 100000, kNaN,
       EntryOutcome::opened, 5},
      {"margin equal to free capital", contracts(1), 9700, 0, EntryOutcome::opened, 1},
      {"one cent more", contracts(1), 9700, 0.01, EntryOutcome::refused_for_capital, 0},
      {"fixed contracts", contracts(3), 100000, 70000, EntryOutcome::opened, 3},
      {"fixed contracts beyond the free capital", contracts(4), 100000, 70000,
       EntryOutcome::refused_for_capital, 0},
  };
  for (const AttemptCase& c : cases) {
    StrategySpec spec = condor();
    spec.sizing = c.sizing;
    const EntryAttempt attempt = attempt_entry(spec, config(), snapshot_of(condor_quotes()),
                                               c.closed_equity, c.margin_in_use);
    EXPECT_EQ(attempt.outcome, c.outcome) << c.what;
    ASSERT_EQ(attempt.position.has_value(), c.outcome == EntryOutcome::opened) << c.what;
    if (attempt.position) {
      EXPECT_EQ(attempt.position->legs[0].quantity, c.contracts) << c.what;
      EXPECT_DOUBLE_EQ(attempt.position->margin, 9700.0 * c.contracts) << c.what;
    }
  }
}

TEST(AttemptEntryTest, PercentSizingRefusesAFreeTrial) {
  // A long leg bought at 0 has no margin, so no number of contracts follows from it.
  StrategySpec spec = strategy({leg(kPut, Side::long_, StrikeMode::absolute, 5000)});
  spec.sizing = percent(10);
  // The long put bought at 0 carries no margin, and percent sizing then refuses for capital. A
  // call-only chain has no put to fill the leg, so it is not opened at all.
  EXPECT_EQ(attempt_entry(spec, config(), snapshot_of({quote(kPut, 5000, 0)}), 1e5, 0).outcome,
            EntryOutcome::refused_for_capital);
  EXPECT_EQ(attempt_entry(spec, config(), snapshot_of({quote(kCall, 5000, 1)}), 1e5, 0).outcome,
            EntryOutcome::not_opened);
}

TEST(AttemptEntryTest, PercentSizingIsCutToThe32BitLimit) {
  StrategySpec spec = strategy({leg(kPut, Side::short_, StrikeMode::absolute, 4900)});
  spec.sizing = percent(100);
  const ChainSnapshot snapshot = snapshot_of({quote(kPut, 4900, 1)});
  // A budget of 1e300 is cut to 4294967295 contracts, and commissions follow that count at 0.65
  // each.
  const EntryAttempt attempt = attempt_entry(spec, config(), snapshot, 1e300, 0);
  ASSERT_EQ(attempt.outcome, EntryOutcome::opened);
  EXPECT_EQ(attempt.position->legs[0].quantity, 4294967295u);
  EXPECT_DOUBLE_EQ(attempt.position->entry_commissions, 4294967295.0 * 0.65);
  spec.legs[0].quantity = 2;
  // Two per leg times 4294967295 exceeds 32 bits, so the position is not built.
  EXPECT_EQ(attempt_entry(spec, config(), snapshot, 1e300, 0).outcome, EntryOutcome::not_opened);
}

TEST(AttemptEntryTest, DaysToExpiryExitComesBeforeTheCapitalCheck) {
  StrategySpec spec = strategy({leg(kPut, Side::short_, StrikeMode::absolute, 4900)});
  spec.exit.at_dte = 0;
  const ChainSnapshot today =
      snapshot_of({quote(kPut, 4900, 1, kDay), quote(kPut, 4900, 2, kDay + 1)});
  const ChainSnapshot tomorrow_only = snapshot_of({quote(kPut, 4900, 2, kDay + 1)});
  // With at_dte 0, the leg on kDay already meets the exit and is not opened even with zero
  // capital, so this check runs before the capital check. The kDay + 1 leg opens or is refused
  // only on capital.
  EXPECT_EQ(attempt_entry(spec, config(), today, 1e6, 0).outcome, EntryOutcome::not_opened);
  EXPECT_EQ(attempt_entry(spec, config(), today, 0, 0).outcome, EntryOutcome::not_opened);
  EXPECT_EQ(attempt_entry(spec, config(), tomorrow_only, 1e6, 0).outcome, EntryOutcome::opened);
  EXPECT_EQ(attempt_entry(spec, config(), tomorrow_only, 0, 0).outcome,
            EntryOutcome::refused_for_capital);

  // No listed expiry is further out than the largest at_dte, so every entry is skipped.
  spec.exit.at_dte = 4294967295u;
  EXPECT_EQ(attempt_entry(spec, config(), tomorrow_only, 1e6, 0).outcome, EntryOutcome::not_opened);
}

TEST(AttemptEntryTest, NaNQuotesGiveAnOutcome) {
  // A short leg sells at max(NaN, 0) = 0 and a long leg buys at NaN; every worst loss is then NaN
  // and passed over, leaving a margin of 0.
  QuoteList quotes = condor_quotes();
  for (OptionQuote& q : quotes) q.bid = q.ask = kNaN;
  StrategySpec spec = condor();
  const EntryAttempt fixed = attempt_entry(spec, config(), snapshot_of(quotes), 1e5, 0);
  ASSERT_EQ(fixed.outcome, EntryOutcome::opened);
  EXPECT_EQ(fixed.position->legs[0].entry_price, 0.0);
  EXPECT_TRUE(std::isnan(fixed.position->entry_value));
  // The NaN entry value also leaves percent sizing with no margin to divide by, so it refuses for
  // capital.
  EXPECT_EQ(fixed.position->margin, 0.0);
  spec.sizing = percent(10);
  EXPECT_EQ(attempt_entry(spec, config(), snapshot_of(quotes), 1e5, 0).outcome,
            EntryOutcome::refused_for_capital);
}

TEST(AttemptEntryTest, MissingLegIsNotOpened) {
  StrategySpec spec = condor();
  spec.legs[3].strike.mode = StrikeMode::delta;
  // At minute 960 on the expiry day the delta leg finds no strike, so the whole condor is not
  // opened.
  EXPECT_EQ(attempt_entry(spec, config(), snapshot_of(condor_quotes(), 5000, 960), 1e6, 0).outcome,
            EntryOutcome::not_opened);
}

}  // namespace
}  // namespace kestrune
