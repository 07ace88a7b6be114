/*
 * Checks the synthetic market generator: its seeded random source, the calendar of weekday
 * sessions and bar minutes, the spot path across bars and overnight gaps, and the option chain
 * each snapshot carries. Quotes are ordered by expiry, then strike, then call before put, and
 * expiries are the calendar's sessions from the current one onward. Exact counts and prices are
 * pinned for the default config, and synthetic_market_size must predict the counts without
 * generating and refuse configs past its limit.
 */
#include "engine/synth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace kestrune {
namespace {

// Finds the quote at a strike and right that expires on the snapshot's own day; EXPECT_NE reports
// when there is none.
const OptionQuote& find_quote(const ChainSnapshot& snapshot, double strike, OptionType right) {
  const auto it = std::find_if(snapshot.quotes.begin(), snapshot.quotes.end(), [&](const auto& q) {
    return q.strike == strike && q.right == right && q.expiry == snapshot.day;
  });
  EXPECT_NE(it, snapshot.quotes.end());
  return *it;
}

// The bar minutes of one day, in market order.
std::vector<std::uint16_t> day_minutes(const std::vector<ChainSnapshot>& market, std::int32_t day) {
  std::vector<std::uint16_t> minutes;
  for (const ChainSnapshot& s : market) {
    if (s.day == day) minutes.push_back(s.minute);
  }
  return minutes;
}

// Strikes for one right, limited to the expiry of the snapshot's first quote, which by quote order
// is the nearest.
std::vector<double> strikes_of(const ChainSnapshot& snapshot, OptionType right) {
  std::vector<double> strikes;
  for (const OptionQuote& q : snapshot.quotes) {
    if (q.right == right && q.expiry == snapshot.quotes.front().expiry) strikes.push_back(q.strike);
  }
  return strikes;
}

// Draws from seed 42 are pinned exactly, and one normal draw must use exactly two uniforms, as the
// equal states show.
TEST(SynthRandom, SeedFortyTwoDraws) {
  SynthRandom random{42};
  EXPECT_EQ(random.uniform(), 0.5682303266439076);
  EXPECT_EQ(random.uniform(), 0.2254634289477513);
  EXPECT_EQ(random.uniform(), 0.41283831882951183);
  EXPECT_EQ(random.uniform(), 0.6303980498395979);
  SynthRandom again{42};
  EXPECT_NEAR(again.normal(), 0.16326722, 5e-9);
  SynthRandom two_uniforms{42};
  two_uniforms.uniform();
  two_uniforms.uniform();
  EXPECT_EQ(again.state, two_uniforms.state);
}

TEST(SyntheticMarket, DefaultMarket) {
  const auto market = generate_synthetic_market(SynthConfig{});
  // 20 sessions of 79 five-minute bars, 570 to 960, give 20 x 79 = 1580 snapshots.
  ASSERT_EQ(market.size(), 1580u);
  EXPECT_EQ(market.front().day, 20000);
  EXPECT_EQ(market.back().day, 20027);
  EXPECT_EQ(market.back().minute, 960);
  EXPECT_EQ(day_minutes(market, 20000).size(), 79u);
  EXPECT_EQ(market.front().spot, 5000.0);
  EXPECT_NEAR(market[1].spot, 5000.4023, 5e-5);
  EXPECT_EQ(market[79].day, 20003);  // Monday 2024-10-07 follows Friday
  EXPECT_EQ(market[79].minute, 570);
  EXPECT_NEAR(market[79].spot, 5032.5185, 5e-5);
  EXPECT_NEAR(market.back().spot, 4874.7534, 5e-5);
  EXPECT_TRUE(std::all_of(market.back().quotes.begin(), market.back().quotes.end(),
                          [](const OptionQuote& q) { return q.expiry == 20027; }));
  EXPECT_EQ(market.back().quotes.size(), 82u);
  for (const ChainSnapshot& s : market) {
    EXPECT_EQ(s.rate, 0.04);
    EXPECT_EQ(s.dividend_yield, 0.0);
  }

  const ChainSnapshot& first = market.front();
  // Three expiries of 41 strikes, with a call and a put at each, give 3 x 82 = 246 quotes; the
  // last snapshot has only its own day's 82.
  EXPECT_EQ(first.quotes.size(), 246u);
  const OptionQuote& call = find_quote(first, 5000, OptionType::call);
  EXPECT_NEAR((call.bid + call.ask) / 2, 9.8547, 5e-5);
  EXPECT_NEAR(call.bid, 9.6576, 5e-5);
  EXPECT_NEAR(call.ask, 10.0518, 5e-5);
  const OptionQuote& put = find_quote(first, 5000, OptionType::put);
  EXPECT_NEAR((put.bid + put.ask) / 2, 9.7063, 5e-5);
  EXPECT_NEAR(put.bid, 9.5122, 5e-5);
  EXPECT_NEAR(put.ask, 9.9004, 5e-5);
  const OptionQuote& far_put = find_quote(first, 4900, OptionType::put);
  // Far out of the money the bid is floored at zero, and the ask sits about the minimum half
  // spread, 0.05, above a mid near zero.
  EXPECT_EQ(far_put.bid, 0.0);
  EXPECT_NEAR(far_put.ask, 0.0501, 5e-5);
}

// Quotes come in call-then-put pairs sharing strike and expiry, in blocks of 82 per expiry: days
// 20000, 20003 and 20004, skipping the weekend.
TEST(SyntheticMarket, QuoteOrderIsExpiryStrikeCallThenPut) {
  const auto market = generate_synthetic_market(SynthConfig{});
  const auto& quotes = market.front().quotes;
  for (std::size_t i = 0; i + 1 < quotes.size(); i += 2) {
    EXPECT_EQ(quotes[i].right, OptionType::call);
    EXPECT_EQ(quotes[i + 1].right, OptionType::put);
    EXPECT_EQ(quotes[i].strike, quotes[i + 1].strike);
    EXPECT_EQ(quotes[i].expiry, quotes[i + 1].expiry);
  }
  EXPECT_EQ(quotes.front().expiry, 20000);
  EXPECT_EQ(quotes[82].expiry, 20003);
  EXPECT_EQ(quotes[164].expiry, 20004);
  EXPECT_EQ(strikes_of(market.front(), OptionType::call).front(), 4500);
  EXPECT_EQ(strikes_of(market.front(), OptionType::call).back(), 5500);
  EXPECT_EQ(strikes_of(market.front(), OptionType::call).size(), 41u);
}

// Another seed changes the spot path from the second snapshot on, but neither the calendar nor,
// over the first day, the put strikes.
TEST(SyntheticMarket, SameSeedSameMarketOtherSeedOtherPath) {
  const SynthConfig config;
  EXPECT_EQ(generate_synthetic_market(config), generate_synthetic_market(config));
  SynthConfig other = config;
  other.seed = 7;
  const auto a = generate_synthetic_market(config);
  const auto b = generate_synthetic_market(other);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a.front(), b.front());
  EXPECT_NE(a[1].spot, b[1].spot);
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].day, b[i].day);
    EXPECT_EQ(a[i].minute, b[i].minute);
  }
  for (std::size_t i = 0; i < 79; ++i) {
    EXPECT_EQ(strikes_of(a[i], OptionType::put), strikes_of(b[i], OptionType::put));
  }
}

// A start on a weekend moves to the next weekday, here 20003; the same holds for days below zero,
// and zero sessions give an empty market.
TEST(SyntheticMarket, CalendarSkipsWeekends) {
  SynthConfig config;
  config.start_date = 20001;  // a Saturday
  config.sessions = 1;
  const auto market = generate_synthetic_market(config);
  ASSERT_FALSE(market.empty());
  EXPECT_EQ(market.front().day, 20003);
  EXPECT_EQ(market.back().day, 20003);
  EXPECT_EQ(market.front().spot, config.start_spot);

  config.start_date = -4;  // Sunday 1969-12-28
  const auto before_epoch = generate_synthetic_market(config);
  ASSERT_FALSE(before_epoch.empty());
  EXPECT_EQ(before_epoch.front().day, -3);

  config.sessions = 0;
  EXPECT_TRUE(generate_synthetic_market(config).empty());
}

// Starting three days before the largest int32 day, ten sessions stop at that day instead of
// wrapping; at two bars a day, at most four days give at most 8 snapshots.
TEST(SyntheticMarket, CalendarStopsAtTheEndOfTheDayRange) {
  SynthConfig config;
  config.start_date = std::numeric_limits<std::int32_t>::max() - 3;
  config.sessions = 10;
  config.bar_minutes = 600;
  config.expiries_ahead = 0;
  const auto market = generate_synthetic_market(config);
  ASSERT_FALSE(market.empty());
  EXPECT_EQ(market.back().day, std::numeric_limits<std::int32_t>::max());
  EXPECT_LE(market.size(), 8u);
}

TEST(SyntheticMarket, BarMinutes) {
  struct Case {
    std::uint16_t bar_minutes;
    std::size_t bars;
    std::vector<std::uint16_t> tail;
  };
  // Bars start at 570 and step by bar_minutes, and 960 is always the last bar even when the step
  // misses it: 45-minute bars give 570 to 930 in nine bars, then 960, ten in all. Zero behaves as
  // one-minute bars, 960 - 570 + 1 = 391.
  const std::vector<Case> cases = {
      {0, 391, {958, 959, 960}}, {5, 79, {950, 955, 960}}, {45, 10, {885, 930, 960}},
      {60, 8, {870, 930, 960}},  {600, 2, {570, 960}},
  };
  for (const Case& c : cases) {
    SynthConfig config;
    config.sessions = 2;
    config.bar_minutes = c.bar_minutes;
    config.expiries_ahead = 1;
    config.strikes_each_side = 1;
    const auto minutes = day_minutes(generate_synthetic_market(config), 20003);
    ASSERT_EQ(minutes.size(), c.bars) << c.bar_minutes;
    EXPECT_EQ(minutes.front(), 570) << c.bar_minutes;
    EXPECT_TRUE(std::equal(c.tail.rbegin(), c.tail.rend(), minutes.rbegin())) << c.bar_minutes;
  }
}

// The first two moves are rebuilt from the same seed: within a day each bar is a lognormal step
// with a volatility scaled to the bar length, and the first bar of the next day uses an overnight
// volatility instead, each with its drift correction.
TEST(SyntheticMarket, LaterDayOpensWithItsGap) {
  SynthConfig config;
  config.sessions = 2;
  config.bar_minutes = 600;
  const auto market = generate_synthetic_market(config);
  ASSERT_EQ(market.size(), 4u);
  SynthRandom random{config.seed};
  const double sigma_bar = std::sqrt(600 / 525600.0) * config.annual_vol;
  const double sigma_night = config.annual_vol * 0.04469582637089473;
  double spot = config.start_spot;
  const double z1 = random.normal();
  spot = spot * std::exp(z1 * sigma_bar - sigma_bar * 0.5 * sigma_bar);
  EXPECT_EQ(market[1].spot, spot);
  const double z2 = random.normal();
  spot = spot * std::exp(z2 * sigma_night - sigma_night * 0.5 * sigma_night);
  EXPECT_EQ(market[2].spot, spot);
}

TEST(SyntheticMarket, ExpiriesThinOutAtTheEndOfTheCalendar) {
  SynthConfig config;
  config.sessions = 4;
  config.bar_minutes = 600;
  config.expiries_ahead = 3;
  config.strikes_each_side = 0;
  const auto market = generate_synthetic_market(config);
  // Three expiries ahead over four sessions, one strike per right: the first two days have three
  // expiries, six quotes, then the calendar runs out and counts fall to 4 and 2; zero expiries
  // ahead leaves every chain empty.
  const std::vector<std::size_t> quotes_per_day = {6, 6, 4, 2};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(market[2 * k].quotes.size(), quotes_per_day[k]);

  config.expiries_ahead = 0;
  for (const ChainSnapshot& s : generate_synthetic_market(config)) EXPECT_TRUE(s.quotes.empty());
}

// At the expiry day's close each quote is intrinsic value plus or minus a half spread of intrinsic
// x 0.04 x 0.5, at least 0.05, with the bid floored at zero.
TEST(SyntheticMarket, ExpiryDayCloseIsPricedAtIntrinsicWithSpread) {
  SynthConfig config;
  config.sessions = 1;
  config.bar_minutes = 600;
  config.strikes_each_side = 4;
  const auto market = generate_synthetic_market(config);
  const ChainSnapshot& close = market.back();
  ASSERT_EQ(close.minute, 960);
  for (const OptionQuote& q : close.quotes) {
    const double intrinsic = q.right == OptionType::call ? std::fmax(close.spot - q.strike, 0)
                                                         : std::fmax(q.strike - close.spot, 0);
    const double half = std::fmax(intrinsic * 0.04 * 0.5, 0.05);
    EXPECT_EQ(q.ask, intrinsic + half);
    EXPECT_EQ(q.bid, std::fmax(intrinsic - half, 0.0));
  }
}

// Spot 300 with 20 strikes of 25 each side would reach down to -200; only strikes above zero stay,
// 25 to 800, 32 in all, and a zero step leaves no strikes.
TEST(SyntheticMarket, StrikeGridKeepsOnlyPositiveStrikes) {
  SynthConfig config;
  config.sessions = 1;
  config.start_spot = 300;
  const auto market = generate_synthetic_market(config);
  const auto strikes = strikes_of(market.front(), OptionType::call);
  ASSERT_EQ(strikes.size(), 32u);
  EXPECT_EQ(strikes.front(), 25);
  EXPECT_EQ(strikes.back(), 800);

  config.strike_step = 0;
  EXPECT_TRUE(generate_synthetic_market(config).front().quotes.empty());
}

// 112.5 is exactly 4.5 steps of 25, so the centre rounds to 5 steps, 125.
TEST(SyntheticMarket, CentreRoundsHalvesAwayFromZero) {
  SynthConfig config;
  config.sessions = 1;
  config.start_spot = 112.5;
  config.strike_step = 25;
  config.strikes_each_side = 0;
  EXPECT_EQ(strikes_of(generate_synthetic_market(config).front(), OptionType::call),
            std::vector<double>{125});
}

TEST(SyntheticMarket, SpreadHasAMinimumHalfWidth) {
  struct Case {
    double spot;
    double strike_step;
    std::uint64_t each_side;
    double bid;
    double ask;
  };
  // With no implied volatility a quote is priced at intrinsic value: the call struck below
  // the spot is worth the difference.
  const std::vector<Case> cases = {
      {10.5, 10, 0, 0.45, 0.55},
      {20, 10, 1, 9.8, 10.2},
  };
  // Spot 10.5 with step 10 centres on 10: intrinsic 0.5, half spread 0.5 x 0.04 x 0.5 = 0.01
  // raised to 0.05, so 0.45 and 0.55. Spot 20 with one strike each side makes the first call the
  // 10 strike: intrinsic 10, half spread 0.2, so 9.8 and 10.2.
  for (const Case& c : cases) {
    SynthConfig config;
    config.sessions = 1;
    config.implied_vol = 0;
    config.start_spot = c.spot;
    config.strike_step = c.strike_step;
    config.strikes_each_side = c.each_side;
    const ChainSnapshot first = generate_synthetic_market(config).front();
    const OptionQuote& call = first.quotes.front();
    EXPECT_DOUBLE_EQ(call.bid, c.bid) << c.spot;
    EXPECT_DOUBLE_EQ(call.ask, c.ask) << c.spot;
  }
}

// The predicted counts must match a generated default market. Counts at the u64 extreme in
// sessions, strikes or expiries are refused, whether they overflow or merely pass the limit, while
// zero expiries ahead make even the largest strike count acceptable.
TEST(SyntheticMarketSize, CountsAndRefusals) {
  const auto size = synthetic_market_size(SynthConfig{});
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->snapshots, 1580u);
  std::uint64_t quotes = 0;
  for (const ChainSnapshot& s : generate_synthetic_market(SynthConfig{})) quotes += s.quotes.size();
  EXPECT_EQ(size->quotes, quotes);

  const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
  SynthConfig config;
  config.sessions = huge;
  EXPECT_FALSE(synthetic_market_size(config).has_value());
  config = SynthConfig{};
  config.strikes_each_side = huge / 2;
  EXPECT_FALSE(synthetic_market_size(config).has_value());
  config.strikes_each_side = huge;
  EXPECT_FALSE(synthetic_market_size(config).has_value());
  config.expiries_ahead = 0;
  EXPECT_TRUE(synthetic_market_size(config).has_value());
  config = SynthConfig{};
  config.expiries_ahead = huge;
  config.sessions = 1000;
  EXPECT_FALSE(synthetic_market_size(config).has_value());
  config.bar_minutes = 600;
  config.strikes_each_side = 0;
  config.sessions = 5000;  // 2 bars x 2 rights x 12,502,500 expiry days
  EXPECT_FALSE(synthetic_market_size(config).has_value());
  config.sessions = 3535;  // 2 bars x 2 rights x 6,249,880 expiry days
  const auto below = synthetic_market_size(config);
  ASSERT_TRUE(below.has_value());
  EXPECT_EQ(below->quotes, 24999520u);
  // 25,000,001 sessions of two bars are 50,000,002 snapshots, just past the 50000000 limit.
  config.sessions = 25'000'001;
  config.expiries_ahead = 0;
  const auto refused = synthetic_market_size(config);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "synthetic market exceeds 50000000 quotes or snapshots");
}

}  // namespace
}  // namespace kestrune
