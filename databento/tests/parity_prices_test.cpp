#include "databento/parity_prices.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "feed/snapshot_assembly.hpp"

namespace kestrune {
namespace {

constexpr std::int32_t kDay = 19724;  // 2024-01-02
constexpr auto C = OptionType::call;
constexpr auto P = OptionType::put;

QuoteRow quote(std::uint16_t minute, std::int32_t expiry, double strike, OptionType right,
               double bid, double ask) {
  return QuoteRow{kDay, minute, strike, bid, ask, expiry, right};
}

struct MinutePrice {
  std::uint16_t minute = 0;
  double price = 0;
  friend bool operator==(const MinutePrice&, const MinutePrice&) = default;
};

// Numbers the rows' contracts in (expiry, strike) order, as the fetcher does from definitions,
// and prices each minute from its rows in arrival order, minutes ascending.
std::vector<MinutePrice> prices_of(const std::vector<QuoteRow>& quotes, double rate = 0,
                                   double dividend_yield = 0) {
  std::vector<ContractKey> contracts;
  for (const QuoteRow& q : quotes) contracts.push_back({q.expiry, q.strike});
  std::sort(contracts.begin(), contracts.end());
  contracts.erase(std::unique(contracts.begin(), contracts.end()), contracts.end());
  std::map<std::uint16_t, std::pair<std::vector<OptionQuote>, std::vector<std::uint32_t>>> minutes;
  for (const QuoteRow& q : quotes) {
    const ContractKey key{q.expiry, q.strike};
    auto& [minute_quotes, contract_of] = minutes[q.minute];
    minute_quotes.push_back({q.strike, q.bid, q.ask, q.expiry, q.right});
    contract_of.push_back(static_cast<std::uint32_t>(
        std::lower_bound(contracts.begin(), contracts.end(), key) - contracts.begin()));
  }
  std::vector<MinutePrice> prices;
  for (const auto& [minute, rows] : minutes) {
    if (const auto price = minute_parity_price(kDay, minute, contracts, rows.first, rows.second,
                                               rate, dividend_yield)) {
      prices.push_back({minute, *price});
    }
  }
  return prices;
}

TEST(DatabentoParity, PriceFromCallMinusPut) {
  // Mids 12.5 and 10.0 at K 4750: with r = q = 0 the price is K + C - P whatever t is.
  EXPECT_EQ(prices_of({quote(570, kDay + 17, 4750, C, 12.0, 13.0),
                       quote(570, kDay + 17, 4750, P, 9.5, 10.5)}),
            (std::vector<MinutePrice>{{570, 4752.5}}));
  // A negative bid counts as 0 in the mid; ask 0 adds no mid.
  EXPECT_EQ(prices_of({quote(600, kDay, 4750, C, -1.0, 25.0), quote(600, kDay, 4750, P, 0, 10.0),
                       quote(600, kDay, 4750, P, 9.0, 0)}),
            (std::vector<MinutePrice>{{600, 4757.5}}));
}

TEST(DatabentoParity, ChoosesTheEarliestExpiryThenTheClosestPairThenTheLowestStrike) {
  const std::vector<QuoteRow> quotes = {
      // A later expiry with a closer pair loses to the earliest expiry that has a pair.
      quote(570, kDay + 7, 4725, C, 5.0, 5.0),
      quote(570, kDay + 7, 4725, P, 5.0, 5.0),
      // The earliest expiry has only a call at 4700: no pair there.
      quote(570, kDay, 4700, C, 60.0, 60.0),
      quote(570, kDay + 1, 4700, C, 13.2, 13.2),
      quote(570, kDay + 1, 4700, P, 10.0, 10.0),
      quote(570, kDay + 1, 4750, C, 11.1, 11.1),
      quote(570, kDay + 1, 4750, P, 10.0, 10.0),
      // Equal gaps: the lower strike wins, whatever the arrival order.
      quote(571, kDay + 1, 4800, C, 2.0, 2.0),
      quote(571, kDay + 1, 4800, P, 1.0, 1.0),
      quote(571, kDay + 1, 4790, C, 2.0, 2.0),
      quote(571, kDay + 1, 4790, P, 1.0, 1.0),
  };
  EXPECT_EQ(prices_of(quotes), (std::vector<MinutePrice>{{570, 4751.1}, {571, 4791.0}}));
}

TEST(DatabentoParity, TheLastQuoteOfASideCounts) {
  const std::vector<QuoteRow> quotes = {
      quote(570, kDay, 4750, C, 1.0, 1.0), quote(570, kDay, 4750, P, 1.0, 1.0),
      quote(570, kDay, 4750, C, 3.0, 3.0),
      quote(570, kDay, 4750, C, 9.0, 0.0),  // adds no mid, replaces nothing
  };
  EXPECT_EQ(prices_of(quotes), (std::vector<MinutePrice>{{570, 4752.0}}));
}

TEST(DatabentoParity, MinutesWithoutAPairOrAPositivePriceGetNoRow) {
  EXPECT_TRUE(prices_of({quote(570, kDay, 4750, C, 1, 2), quote(571, kDay, 4750, C, 1, 2),
                         quote(572, kDay, 4750, P, 1, 2)})
                  .empty());
  EXPECT_TRUE(
      prices_of({quote(570, kDay, 10, C, 0, 0.05), quote(570, kDay, 10, P, 20, 20)}).empty());
  EXPECT_TRUE(prices_of({}).empty());
}

TEST(DatabentoParity, MinutesComeOutAscendingWhateverTheArrivalOrder) {
  const std::vector<MinutePrice> prices =
      prices_of({quote(960, kDay, 100, C, 1, 1), quote(570, kDay, 100, C, 2, 2),
                 quote(570, kDay, 100, P, 1, 1), quote(960, kDay, 100, P, 1, 1)});
  EXPECT_EQ(prices, (std::vector<MinutePrice>{{570, 101.0}, {960, 100.0}}));
}

TEST(DatabentoParity, TimeRunsToFourPmOfTheExpiryDay) {
  const double r = 0.05;
  const double q = 0.02;
  const std::vector<MinutePrice> prices =
      prices_of({quote(570, kDay + 2, 5000, C, 30, 30), quote(570, kDay + 2, 5000, P, 20, 20),
                 quote(1000, kDay, 5000, C, 30, 30), quote(1000, kDay, 5000, P, 20, 20)},
                r, q);
  const double t = (2.0 * 1440 - 570 + 960) / 1440 / 365;
  ASSERT_EQ(prices.size(), 2u);
  EXPECT_EQ(prices[0].price, std::exp(q * t) * (5000 * std::exp(-r * t) + 30 - 20));
  // After 16:00 of the expiry day t is held at 0.
  EXPECT_EQ(prices[1].price, 5010.0);
}

}  // namespace
}  // namespace kestrune
