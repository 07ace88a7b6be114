/*
 * Tests the sweep grid. check_sweep_grid checks the axes and returns how many points they span,
 * sweep_point_indices turns a flat point number into one index per axis, and sweep_point_strategy
 * applies those indices to the base strategy. The cases fix the combination limit (10000 passes,
 * 10001 is refused), which refusal comes first, the ordering with the last axis fastest, and how a
 * later axis replaces an earlier one's value.
 */
#include "engine/sweep_grid.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// Four legs: delta, offset, delta, offset, like the built-in iron condor.
StrategySpec four_leg_base() {
  // All strikes share the value 0.16, so legs differ only by mode; the LegStrike test relies on
  // leg 1 being offset_pct.
  StrategySpec base;
  base.name = "base";
  for (StrikeMode mode :
       {StrikeMode::delta, StrikeMode::offset_pct, StrikeMode::delta, StrikeMode::offset_pct}) {
    LegSpec leg;
    leg.strike = {.mode = mode, .value = 0.16};
    base.legs.push_back(leg);
  }
  base.entry.time_et = "09:35";
  base.exit.profit_target_pct = 50;
  base.config.starting_capital = 1234;
  return base;
}

// Repeats one value count times; only the length matters to the grid check.
SweepAxis stop_losses(std::size_t count) {
  return {SweepAxis::StopLossPct{std::vector<std::optional<double>>(count, 100.0)}};
}

SweepAxis entry_dtes(std::size_t count) {
  return {SweepAxis::EntryDte{std::vector<std::uint32_t>(count, 0)}};
}

// The expected errors set only kind with a label or number, leaving the other members at their
// defaults for comparison.
SweepError empty_axis(std::string label) {
  SweepError error;
  error.kind = SweepError::Kind::empty_axis;
  error.label = std::move(label);
  return error;
}
SweepError counted(SweepError::Kind kind, std::uint64_t number) {
  SweepError error;
  error.kind = kind;
  error.number = number;
  return error;
}
SweepError leg_out_of_range(std::uint64_t leg) {
  return counted(SweepError::Kind::leg_out_of_range, leg);
}
SweepError too_many(std::uint64_t count) {
  return counted(SweepError::Kind::too_many_combinations, count);
}

// Axes are checked left to right, testing emptiness, the leg index and the running product at each
// one. For example, 200 × 100 = 20000 is refused as too many before the empty third axis is
// reached. An empty first axis wins over a later bad leg. Leg index 4 on four legs is out of
// range, and its empty axis is named one-based as "leg 5".
TEST(CheckSweepGrid, AxisByAxis) {
  const SweepAxis leg4_empty{SweepAxis::LegStrike{4, {}}};
  const SweepAxis leg4{SweepAxis::LegStrike{4, {0.1}}};
  const SweepAxis leg3{SweepAxis::LegStrike{3, {0.1, 0.2}}};
  const struct {
    const char* name;
    std::vector<SweepAxis> axes;
    std::expected<std::uint64_t, SweepError> expected;
  } cases[] = {
      {"no axes: one point", {}, 1},
      {"3 x 4", {stop_losses(3), entry_dtes(4)}, 12},
      {"100 x 100 is allowed", {stop_losses(100), entry_dtes(100)}, 10000},
      {"100 x 101", {stop_losses(100), entry_dtes(101)}, std::unexpected(too_many(10100))},
      {"10001 on one axis", {entry_dtes(10001)}, std::unexpected(too_many(10001))},
      {"partial product before an empty axis",
       {stop_losses(200), entry_dtes(100), entry_dtes(0)},
       std::unexpected(too_many(20000))},
      {"empty first axis wins over later faults",
       {entry_dtes(0), leg4, stop_losses(20000)},
       std::unexpected(empty_axis("entry DTE"))},
      {"empty leg axis names the missing leg", {leg4_empty}, std::unexpected(empty_axis("leg 5"))},
      {"leg beyond the legs", {leg4}, std::unexpected(leg_out_of_range(4))},
      {"last leg", {leg3, stop_losses(3)}, 6},
      {"leg check before the product",
       {stop_losses(10001), leg4},
       std::unexpected(too_many(10001))},
  };
  SweepSpec spec_template;
  spec_template.base = four_leg_base();
  for (const auto& c : cases) {
    // Each case copies the template, so axes from one case never reach the next.
    SweepSpec spec = spec_template;
    spec.axes = c.axes;
    EXPECT_EQ(check_sweep_grid(spec), c.expected) << c.name;
  }
}

// A product that would exceed 2^64 - 1 comes back as that maximum instead of wrapping. 2^32 × 2^32
// = 2^64 is one past the maximum and saturates, while 2^31 × 2^32 = 2^63 fits exactly.
TEST(CheckSweepGrid, ProductSaturatesAt64Bits) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(sweep_combination_product(200, 100), 20000u);
  EXPECT_EQ(sweep_combination_product(1, kMax), kMax);
  EXPECT_EQ(sweep_combination_product(10000, std::uint64_t{1} << 62), kMax);
  EXPECT_EQ(sweep_combination_product(std::uint64_t{1} << 32, std::uint64_t{1} << 32), kMax);
  EXPECT_EQ(sweep_combination_product(std::uint64_t{1} << 31, std::uint64_t{1} << 32),
            std::uint64_t{1} << 63);
}

// Point numbers are read digit by digit from the last axis, whose index changes fastest. With axis
// sizes 2, 3 and 5, point 29 gives 29 mod 5 = 4, then 5 mod 3 = 2, then 1, so {1, 2, 4}. Point 17
// gives 17 mod 5 = 2, then 3 mod 3 = 0, then 1, so {1, 0, 2}.
TEST(SweepPointIndices, LastAxisFastest) {
  const std::vector<SweepAxis> axes = {stop_losses(3), entry_dtes(4)};
  std::vector<std::vector<std::uint64_t>> all;
  for (std::uint64_t point = 0; point < 12; ++point)
    all.push_back(sweep_point_indices(axes, point));
  const std::vector<std::vector<std::uint64_t>> expected = {{0, 0}, {0, 1}, {0, 2}, {0, 3},
                                                            {1, 0}, {1, 1}, {1, 2}, {1, 3},
                                                            {2, 0}, {2, 1}, {2, 2}, {2, 3}};
  EXPECT_EQ(all, expected);
  // With no axes, point 0 gives an empty index list, matching the single point check_sweep_grid
  // counts.
  EXPECT_EQ(sweep_point_indices({}, 0), std::vector<std::uint64_t>{});
  const std::vector<SweepAxis> three = {entry_dtes(2), stop_losses(3), entry_dtes(5)};
  EXPECT_EQ(sweep_point_indices(three, 29), (std::vector<std::uint64_t>{1, 2, 4}));
  EXPECT_EQ(sweep_point_indices(three, 17), (std::vector<std::uint64_t>{1, 0, 2}));
}

TEST(SweepPointStrategy, EveryAxisPutsItsValueIn) {
  SweepSpec spec;
  spec.base = four_leg_base();
  spec.axes = {
      {SweepAxis::EntryDte{{0, 7}}},
      {SweepAxis::EntryTime{{"09:35", "10:00"}}},
      {SweepAxis::ProfitTargetPct{{25.0, std::nullopt}}},
      {SweepAxis::StopLossPct{{std::nullopt, 300.0}}},
      {SweepAxis::ExitTime{{std::nullopt, "15:00"}}},
      {SweepAxis::ExitAtDte{{1, std::nullopt}}},
      {SweepAxis::MaxDaysInTrade{{std::nullopt, 5}}},
      {SweepAxis::LegStrike{1, {-3.0, -5.0}}},
  };
  // Each index picks that axis's value, and an optional axis can switch a rule off: index 1 on the
  // profit target picks nullopt, while index 0 on ExitAtDte picks 1.
  const std::vector<std::uint64_t> indices = {1, 1, 1, 1, 1, 0, 1, 1};
  const StrategySpec strategy = sweep_point_strategy(spec, indices);

  StrategySpec expected = spec.base;
  expected.entry.dte = 7;
  expected.entry.time_et = "10:00";
  expected.exit.profit_target_pct = std::nullopt;
  expected.exit.stop_loss_pct = 300.0;
  expected.exit.time_et = "15:00";
  expected.exit.at_dte = 1;
  expected.exit.max_days_in_trade = 5;
  expected.legs[1].strike.value = -5.0;  // the mode stays offset_pct
  EXPECT_EQ(strategy, expected);
}

TEST(SweepPointStrategy, LaterAxisWinsAndSizingIsReplacedWhole) {
  SweepSpec spec;
  spec.base = four_leg_base();
  spec.base.sizing = Sizing{SizingMode::percent_of_capital, 9, 10};
  spec.axes = {
      {SweepAxis::ProfitTargetPct{{25.0, 75.0}}},
      {SweepAxis::Contracts{{3}}},
      {SweepAxis::ProfitTargetPct{{60.0, std::nullopt}}},
  };
  // The later ProfitTargetPct axis decides the result whatever the earlier one's index. The
  // Contracts axis replaces sizing whole, so the base percent sizing with contracts 9 becomes
  // {contracts, 3, 0}.
  for (std::uint64_t first = 0; first < 2; ++first) {
    for (std::uint64_t last = 0; last < 2; ++last) {
      const std::vector<std::uint64_t> indices = {first, 0, last};
      const StrategySpec strategy = sweep_point_strategy(spec, indices);
      const std::optional<double> later = last == 0 ? std::optional<double>(60.0) : std::nullopt;
      EXPECT_EQ(strategy.exit.profit_target_pct, later);
      EXPECT_EQ(strategy.sizing, (Sizing{SizingMode::contracts, 3, 0}));
    }
  }
  // When both sizing axes are present, the later PercentOfCapital wins and sets contracts to 1.
  spec.axes = {{SweepAxis::Contracts{{3}}}, {SweepAxis::PercentOfCapital{{2.5}}}};
  EXPECT_EQ(sweep_point_strategy(spec, std::vector<std::uint64_t>{0, 0}).sizing,
            (Sizing{SizingMode::percent_of_capital, 1, 2.5}));
}

TEST(SweepPointStrategy, NoAxesGivesTheBaseUnchanged) {
  SweepSpec spec;
  spec.base = four_leg_base();
  // An empty index list leaves the base strategy exactly as it was.
  EXPECT_EQ(sweep_point_strategy(spec, {}), spec.base);
}

}  // namespace
}  // namespace kestrune
