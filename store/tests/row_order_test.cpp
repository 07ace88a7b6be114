#include "store/row_order.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace kestrune {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Row {
  std::int32_t expiry;
  double strike;
  bool is_call;
};

// One snapshot a minute.
std::vector<std::uint32_t> order_of(const std::vector<std::vector<Row>>& minutes) {
  std::vector<ChainSnapshot> snapshots;
  for (const auto& minute : minutes) {
    ChainSnapshot& s = snapshots.emplace_back();
    s.minute = static_cast<std::uint16_t>(570 + snapshots.size());
    for (const Row& row : minute) {
      s.quotes.push_back(
          {row.strike, 1.0, 1.1, row.expiry, row.is_call ? OptionType::call : OptionType::put});
    }
  }
  std::vector<const ChainSnapshot*> pointers;
  for (const ChainSnapshot& s : snapshots) pointers.push_back(&s);
  const RowOrder order = day_row_order(pointers);
  return {order.span().begin(), order.span().end()};
}

TEST(RowOrder, ContractThenArrival) {
  const struct {
    std::vector<std::vector<Row>> minutes;
    std::vector<std::uint32_t> order;  // rows numbered in arrival order
  } cases[] = {
      {{}, {}},
      {{{}, {}}, {}},
      // a call and a put of one strike in minutes 570 and 571: put 570, put 571, call 570,
      // call 571
      {{{{19797, 5000, true}, {19797, 5000, false}}, {{19797, 5000, true}, {19797, 5000, false}}},
       {1, 3, 0, 2}},
      // the same, the second minute listing its quotes the other way round
      {{{{19797, 5000, true}, {19797, 5000, false}}, {{19797, 5000, false}, {19797, 5000, true}}},
       {1, 2, 0, 3}},
      // expiry first, signed; then strike
      {{{{1, 10, false}, {-1, 20, false}, {1, 5, false}, {-2147483647 - 1, 30, false}}},
       {3, 1, 2, 0}},
      // strikes by bit pattern: +0 < 1 < 2 < +NaN < -0.0 < -1
      {{{{0, -1.0, false},
         {0, kNaN, false},
         {0, -0.0, false},
         {0, 2.0, false},
         {0, 0.0, false},
         {0, 1.0, false}}},
       {4, 5, 3, 1, 2, 0}},
      // the same contract twice in a minute keeps arrival order
      {{{{0, 1.0, true}, {0, 1.0, true}, {0, 0.5, true}}}, {2, 0, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(order_of(c.minutes), c.order);
}

TEST(RowOrder, MatchesAFourKeySortOnManyContracts) {
  // More contracts than the id table's first size, strikes that repeat across expiries.
  // Most places repeat the previous minute's contract, as chains do; some do not.
  std::mt19937 random(7);
  std::vector<std::vector<Row>> by_minute;
  std::vector<Row> rows;
  std::vector<std::uint16_t> minutes;
  for (std::uint16_t minute = 0; minute < 30; ++minute) {
    auto& listed = by_minute.emplace_back();
    for (std::size_t k = 0; k < 2000u + minute; ++k) {
      if (minute > 0 && k < by_minute[minute - 1].size() && random() % 4 != 0) {
        listed.push_back(by_minute[minute - 1][k]);
      } else {
        listed.push_back({static_cast<std::int32_t>(random() % 40) - 5,
                          static_cast<double>(random() % 300) * 0.5, random() % 2 == 0});
      }
      rows.push_back(listed.back());
      minutes.push_back(minute);
    }
  }
  std::vector<std::uint32_t> expected(rows.size());
  for (std::uint32_t i = 0; i < expected.size(); ++i) expected[i] = i;
  std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
    const Row& x = rows[a];
    const Row& y = rows[b];
    return std::tuple(x.expiry, std::bit_cast<std::uint64_t>(x.strike), x.is_call, minutes[a]) <
           std::tuple(y.expiry, std::bit_cast<std::uint64_t>(y.strike), y.is_call, minutes[b]);
  });
  EXPECT_EQ(order_of(by_minute), expected);
}

}  // namespace
}  // namespace kestrune
