/*
 * Checks that assemble_snapshots joins quote rows and spot-price rows by day and minute into chain
 * snapshots. Each case lists its input rows and the snapshots it expects. The two rates passed in
 * are expected to be copied unchanged into every snapshot. The cases cover dropping unusable
 * prices and quotes, clamping bids, skipping minutes that lack either side, and the output order.
 */
#include "feed/snapshot_assembly.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestrune {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A put quote row with default bid 1.0 and ask 1.5, so a case only spells out the fields it is
// about.
QuoteRow quote(std::int32_t date, std::uint16_t minute, double strike, double bid = 1.0,
               double ask = 1.5) {
  return {date, minute, strike, bid, ask, 19800, OptionType::put};
}

// The date is ignored because an OptionQuote holds none: the day belongs to the snapshot. The
// parameter lets an expected list read like its input rows.
OptionQuote option(std::int32_t, double strike, double bid = 1.0, double ask = 1.5) {
  return {strike, bid, ask, 19800, OptionType::put};
}

// One line per snapshot: day, minute, spot and the quotes in order.
struct Expected {
  std::int32_t day;
  std::uint16_t minute;
  double spot;
  QuoteList quotes;
};

TEST(AssembleSnapshots, Cases) {
  // Each case's name is streamed with a failed comparison, so the report shows which case broke.
  const struct {
    const char* name;
    std::vector<QuoteRow> quotes;
    std::vector<PriceRow> prices;
    std::vector<Expected> expected;
  } cases[] = {
      {"no prices", {quote(1, 570, 4500)}, {}, {}},
      {"only prices at or below 0, NaN or infinite",
       {quote(1, 570, 4500)},
       {{1, 570, 0.0}, {1, 570, -1.0}, {1, 570, kNaN}, {1, 570, kInf}},
       {}},
      {"no quotes", {}, {{1, 570, 4500.0}}, {}},
      {"the last positive price of a minute wins",
       {quote(1, 570, 4500)},
       {{1, 570, 4500.0}, {1, 570, 4501.5}},
       {{1, 570, 4501.5, {option(1, 4500)}}}},
      {"a zero, NaN or infinite price after a good one is ignored",
       {quote(1, 570, 4500)},
       {{1, 570, 4500.0}, {1, 570, 0.0}, {1, 570, kNaN}, {1, 570, kInf}},
       {{1, 570, 4500.0, {option(1, 4500)}}}},
      {"bids below 0 or not finite become 0",
       {quote(1, 570, 1, -0.05), quote(1, 570, 2, kNaN), quote(1, 570, 3, kInf),
        quote(1, 570, 4, -kInf), quote(1, 570, 5, 0.0)},
       {{1, 570, 4500.0}},
       {{1,
         570,
         4500.0,
         {option(1, 1, 0), option(1, 2, 0), option(1, 3, 0), option(1, 4, 0), option(1, 5, 0)}}}},
      {"asks not a positive finite number are dropped",
       {quote(1, 570, 1, 1, 0.0), quote(1, 570, 2, 1, -1), quote(1, 570, 3, 1, kNaN),
        quote(1, 570, 4, 1, kInf), quote(1, 570, 5)},
       {{1, 570, 4500.0}},
       {{1, 570, 4500.0, {option(1, 5)}}}},
      {"a minute without a price is dropped, its neighbours kept",
       {quote(1, 570, 1), quote(1, 571, 2), quote(1, 572, 3)},
       {{1, 570, 4500.0}, {1, 572, 4502.0}},
       {{1, 570, 4500.0, {option(1, 1)}}, {1, 572, 4502.0, {option(1, 3)}}}},
      {"a price without quotes makes no snapshot",
       {quote(1, 571, 1)},
       {{1, 570, 4500.0}, {1, 571, 4501.0}},
       {{1, 571, 4501.0, {option(1, 1)}}}},
      {"out of order rows come out in time order, quotes in input order within a minute",
       {quote(2, 570, 9), quote(1, 600, 3), quote(1, 570, 2), quote(1, 600, 1), quote(-1, 1439, 7)},
       {{2, 570, 3.0}, {1, 570, 1.0}, {1, 600, 2.0}, {-1, 1439, 0.5}},
       {{-1, 1439, 0.5, {option(-1, 7)}},
        {1, 570, 1.0, {option(1, 2)}},
        {1, 600, 2.0, {option(1, 3), option(1, 1)}},
        {2, 570, 3.0, {option(2, 9)}}}},
      {"extreme days and minutes keep their order",
       {quote(std::numeric_limits<std::int32_t>::max(), 0, 1),
        quote(std::numeric_limits<std::int32_t>::min(), 65535, 2)},
       {{std::numeric_limits<std::int32_t>::max(), 0, 1.0},
        {std::numeric_limits<std::int32_t>::min(), 65535, 2.0}},
       {{std::numeric_limits<std::int32_t>::min(),
         65535,
         2.0,
         {option(std::numeric_limits<std::int32_t>::min(), 2)}},
        {std::numeric_limits<std::int32_t>::max(),
         0,
         1.0,
         {option(std::numeric_limits<std::int32_t>::max(), 1)}}}},
  };
  // In the "out of order" case, the day -1 row comes first. Day 1 minute 600 then holds strikes 3
  // and 1 in that input order, not sorted by strike.
  for (const auto& c : cases) {
    // Either rate is expected to appear unchanged in every snapshot, as the loop below builds it.
    const auto snapshots = assemble_snapshots(c.quotes, c.prices, 0.04, 0.013);
    std::vector<ChainSnapshot> expected;
    for (const auto& e : c.expected) {
      // ChainSnapshot takes its fields in the order quotes, day, minute, spot, then the two rates.
      expected.push_back({e.quotes, e.day, e.minute, e.spot, 0.04, 0.013});
    }
    EXPECT_EQ(snapshots, expected) << c.name;
  }
}

}  // namespace
}  // namespace kestrune
