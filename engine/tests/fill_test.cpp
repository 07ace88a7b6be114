/*
 * Tests fill_price and mark_price on quotes with a spread: each case sets bid, ask and slippage
 * and checks what a long and a short side pay or receive.
 */
#include "engine/fill.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

struct FillCase {
  double bid;
  double ask;
  double slippage;
  double long_fill;
  double short_fill;
};

TEST(FillTest, HalfSpreadWithClampedSlippage) {
  // Bid 1.00 and ask 1.20 give mid 1.10 and half spread 0.10, so slippage 0.5 fills long at 1.15
  // and short at 1.05. Slippage 2 acts as 1 and -1 acts as 0, and a crossed quote fills both sides
  // at 1.10.
  const FillCase cases[] = {
      {1.00, 1.20, 0.5, 1.15, 1.05}, {1.00, 1.20, 2, 1.20, 1.00}, {1.00, 1.20, -1, 1.10, 1.10},
      {1.00, 1.20, 0, 1.10, 1.10},   {0, 0.10, 1, 0.10, 0},       {1.20, 1.00, 1, 1.10, 1.10},
      {-0.30, -0.10, 0, -0.20, 0},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bid << "/" << c.ask << " slippage " << c.slippage);
    const OptionQuote quote{5000, c.bid, c.ask, 0, OptionType::call};
    EXPECT_NEAR(fill_price(quote, Side::long_, c.slippage), c.long_fill, 1e-12);
    EXPECT_NEAR(fill_price(quote, Side::short_, c.slippage), c.short_fill, 1e-12);
  }
}

TEST(FillTest, MarksTakeTheClosingSide) {
  const OptionQuote quote{5000, 2.00, 2.40, 0, OptionType::put};
  // Closing a short is a buy: mid 2.20 plus half of the 0.20 half spread gives 2.30.
  EXPECT_NEAR(mark_price(quote, Side::short_, 0.5), 2.30, 1e-12);
  EXPECT_NEAR(mark_price(quote, Side::long_, 0.5), 2.10, 1e-12);
  EXPECT_EQ(mark_price({5000, 0, 0.10, 0, OptionType::put}, Side::long_, 1), 0);
}

}  // namespace
}  // namespace kestrune
