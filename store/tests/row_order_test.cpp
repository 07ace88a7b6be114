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

std::vector<std::uint32_t> order_of(const std::vector<Row>& rows) {
  std::vector<std::int32_t> expiry;
  std::vector<double> strike;
  auto is_call = std::make_unique<bool[]>(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    expiry.push_back(rows[i].expiry);
    strike.push_back(rows[i].strike);
    is_call[i] = rows[i].is_call;
  }
  return day_row_order(expiry, strike, std::span<const bool>(is_call.get(), rows.size()));
}

TEST(RowOrder, ContractThenArrival) {
  const struct {
    std::vector<Row> rows;  // in minute order
    std::vector<std::uint32_t> order;
  } cases[] = {
      {{}, {}},
      // put and call of one strike in minutes 570 and 571: put 570, put 571, call 570, call 571
      {{{19797, 5000, true}, {19797, 5000, false}, {19797, 5000, true}, {19797, 5000, false}},
       {1, 3, 0, 2}},
      // expiry first, signed; then strike
      {{{1, 10, false}, {-1, 20, false}, {1, 5, false}, {-2147483647 - 1, 30, false}},
       {3, 1, 2, 0}},
      // strikes by bit pattern: +0 < 1 < 2 < +NaN < -0.0 < -1
      {{{0, -1.0, false},
        {0, kNaN, false},
        {0, -0.0, false},
        {0, 2.0, false},
        {0, 0.0, false},
        {0, 1.0, false}},
       {4, 5, 3, 1, 2, 0}},
      // the same contract twice in a minute keeps arrival order
      {{{0, 1.0, true}, {0, 1.0, true}, {0, 0.5, true}}, {2, 0, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(order_of(c.rows), c.order);
}

TEST(RowOrder, MatchesAFourKeySortOnManyContracts) {
  // More contracts than the id table's first size, strikes that repeat across expiries.
  std::mt19937 random(7);
  std::vector<Row> rows;
  std::vector<std::uint16_t> minutes;
  for (std::uint16_t minute = 0; minute < 30; ++minute) {
    for (int k = 0; k < 2000; ++k) {
      rows.push_back({static_cast<std::int32_t>(random() % 40) - 5,
                      static_cast<double>(random() % 300) * 0.5, random() % 2 == 0});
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
  EXPECT_EQ(order_of(rows), expected);
}

}  // namespace
}  // namespace kestrune
