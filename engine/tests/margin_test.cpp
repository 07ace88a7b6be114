/*
 * Tests position_margin, side_requirement and worst_settlement_loss on hand-built positions, at
 * spot 5000 and multiplier 100 unless noted. The worked numbers show how the index, equity and
 * cash models charge uncovered shorts and how longs cover shorts on the same side. Huge quantities
 * are counted without wrapping.
 */
#include "engine/margin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestrune {
namespace {

// The fourth field is always 0 here.
PositionLeg leg(OptionType type, Side side, double strike, double price,
                std::uint32_t quantity = 1) {
  return {strike, price, quantity, 0, type, side};
}

constexpr auto kCall = OptionType::call;
constexpr auto kPut = OptionType::put;
constexpr auto kLong = Side::long_;
constexpr auto kShort = Side::short_;

// Values the legs at their own entry prices, so the result is the net premium times 100.
double entry_value_of(const std::vector<PositionLeg>& legs) {
  std::vector<double> prices;
  for (const PositionLeg& l : legs) prices.push_back(l.entry_price);
  return legs_value(legs, prices, 100);
}

struct MarginCase {
  const char* what;
  std::vector<PositionLeg> legs;
  MarginModel model;
  double margin;
};

TEST(MarginTest, Examples) {
  const std::vector<PositionLeg> condor = {
      leg(kPut, kShort, 4900, 2.00), leg(kPut, kLong, 4800, 0.50), leg(kCall, kShort, 5100, 2.00),
      leg(kCall, kLong, 5200, 0.50)};
  const std::vector<PositionLeg> naked_put = {leg(kPut, kShort, 4900, 5.00)};
  const std::vector<PositionLeg> strangle = {leg(kPut, kShort, 4900, 5.00),
                                             leg(kCall, kShort, 5100, 5.00)};
  // Condor: width 100 less credit 3 gives 9700. Naked put, index: 15% of 5000 less 100 out of the
  // money plus 5 premium, times 100, is 65500. Equity uses 20% instead. Cash is (4900 - 5) x 100.
  // The covered call charges the net debit, 997 x 100.
  const MarginCase cases[] = {
      {"iron condor: width less credit", condor, MarginModel::index, 9700},
      {"iron condor, cash model", condor, MarginModel::cash, 9700},
      {"naked put, index", naked_put, MarginModel::index, 65500},
      {"naked put, equity", naked_put, MarginModel::equity, 90500},
      {"naked put, cash", naked_put, MarginModel::cash, 489500},
      {"short strangle: call side plus put premium", strangle, MarginModel::index, 66000},
      {"long put: the premium paid", {leg(kPut, kLong, 4800, 10)}, MarginModel::index, 1000},
      {"short call covered by a long call at any strike",
       {leg(kCall, kShort, 5100, 3), leg(kCall, kLong, 4000, 1000)},
       MarginModel::index,
       100 * (1000 - 3)},
      {"short call deep in the money: the settlement loss at 9000 exceeds the base",
       {leg(kCall, kShort, 1000, 0), leg(kPut, kLong, 9000, 0)},
       MarginModel::index,
       800000},
  };
  for (const MarginCase& c : cases) {
    EXPECT_NEAR(position_margin(c.legs, entry_value_of(c.legs), 5000, 100, c.model), c.margin, 1e-6)
        << c.what;
  }
}

TEST(MarginTest, StrangleSidesAreEqual) {
  const std::vector<PositionLeg> strangle = {leg(kPut, kShort, 4900, 5.00),
                                             leg(kCall, kShort, 5100, 5.00)};
  // Each side is 100 out of the money with premium 5, so each gives 65500 and 500. The strangle's
  // 66000 is one side's requirement plus the other side's premium.
  EXPECT_EQ(side_requirement(strangle, kPut, 5000, 100, MarginModel::index),
            (SideRequirement{65500, 500}));
  EXPECT_EQ(side_requirement(strangle, kCall, 5000, 100, MarginModel::index),
            (SideRequirement{65500, 500}));
}

TEST(MarginTest, PartialCoverChargesTheShortsNearestTheMoney) {
  // Listed lowest first to show the ordering: the 4900 put is charged, not the 4850.
  const std::vector<PositionLeg> puts = {
      leg(kPut, kShort, 4850, 3.00), leg(kPut, kShort, 4900, 5.00), leg(kPut, kLong, 4700, 1.00)};
  // The long 4700 covers one short, leaving the 4900 short charged: 750 is 15% of 5000, less 100
  // out of the money gives 650, plus the 5 premium.
  const SideRequirement r = side_requirement(puts, kPut, 5000, 100, MarginModel::index);
  EXPECT_NEAR(r.requirement, 100 * (650 + 5.00), 1e-9);
  EXPECT_NEAR(r.premium, 500, 1e-9);

  const std::vector<PositionLeg> calls = {leg(kCall, kShort, 5200, 1.00, 2),
                                          leg(kCall, kShort, 5100, 4.00, 2),
                                          leg(kCall, kLong, 5300, 0.50, 3)};
  // Three longs cover three of the four shorts. The one left is a 5100 call: 650 beats the 500
  // floor, plus its 4.00 premium, and one contract gives premium 400.
  const SideRequirement c = side_requirement(calls, kCall, 5000, 100, MarginModel::index);
  EXPECT_NEAR(c.requirement, 100 * (std::fmax(0.15 * 5000 - 100, 500.0) + 4.00), 1e-9);
  EXPECT_NEAR(c.premium, 400, 1e-9);
}

TEST(MarginTest, NoShortLegOrFullCoverRequiresNothing) {
  const std::vector<PositionLeg> legs = {leg(kPut, kLong, 4800, 1), leg(kCall, kShort, 5100, 2, 3),
                                         leg(kCall, kLong, 5500, 0.1, 3)};
  EXPECT_EQ(side_requirement(legs, kPut, 5000, 100, MarginModel::index), (SideRequirement{}));
  EXPECT_EQ(side_requirement(legs, kCall, 5000, 100, MarginModel::index), (SideRequirement{}));
}

TEST(MarginTest, QuantitiesNearTheLimitDoNotWrap) {
  const std::uint32_t big = 4294967295u;
  const std::vector<PositionLeg> legs = {leg(kPut, kShort, 4900, 5, big),
                                         leg(kPut, kShort, 4800, 5, big),
                                         leg(kPut, kLong, 4000, 1, 1)};
  const SideRequirement r = side_requirement(legs, kPut, 5000, 1, MarginModel::cash);
  // The long covers one 4800 short, so all big 4900 shorts are charged at 4895 and big - 1 at
  // 4795. The count 2*big would wrap a uint32.
  const double uncovered_at_4800 = 2.0 * big - 1 - big;
  EXPECT_DOUBLE_EQ(r.requirement, big * 4895.0 + uncovered_at_4800 * 4795.0);
}

TEST(MarginTest, NotANumberIsPassedOverInTheWorstLoss) {
  const std::vector<PositionLeg> legs = {leg(kPut, kShort, 4900, 2.00),
                                         leg(kPut, kLong, 4800, 0.50)};
  const double settlements[] = {std::numeric_limits<double>::quiet_NaN(), 4800};
  // At 4800 the short 4900 put loses 100 x 100 = 10000 and the long pays nothing. Less the 150
  // credit, that gives 9850, and the NaN settlement is skipped.
  EXPECT_NEAR(worst_settlement_loss(legs, -150, 100, settlements), 9850, 1e-9);
}

}  // namespace
}  // namespace kestrune
