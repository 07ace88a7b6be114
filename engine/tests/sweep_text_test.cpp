/*
 * Checks the display text of sweep axes: the label each axis kind gets, the text of one numeric
 * value, and the list of value texts for an axis. Leg labels take their suffix from the strike
 * mode of the matching leg, and numbers are written in plain digits with no exponent.
 */
#include "engine/sweep_text.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// One leg per mode, each with a strike value of 1; only the mode affects the labels.
std::vector<LegSpec> legs_with_modes(std::vector<StrikeMode> modes) {
  std::vector<LegSpec> legs;
  for (StrikeMode mode : modes) {
    LegSpec leg;
    leg.strike = {.mode = mode, .value = 1};
    legs.push_back(leg);
  }
  return legs;
}

TEST(SweepAxisLabel, FixedLabelsAndLegLabels) {
  const std::vector<LegSpec> legs =
      legs_with_modes({StrikeMode::delta, StrikeMode::offset_pct, StrikeMode::absolute});
  // Leg labels count from one, so index 0 is leg 1; an index past the given legs gets no mode
  // suffix, and the largest u64 index is printed as its value plus one, 18446744073709551616,
  // without wrapping.
  constexpr std::uint64_t kMaxLeg = std::numeric_limits<std::uint64_t>::max();
  const struct {
    SweepAxis axis;
    std::string label;
  } cases[] = {
      {{SweepAxis::EntryDte{}}, "entry DTE"},
      {{SweepAxis::EntryTime{}}, "entry time"},
      {{SweepAxis::ProfitTargetPct{}}, "profit target %"},
      {{SweepAxis::StopLossPct{}}, "stop loss %"},
      {{SweepAxis::ExitTime{}}, "exit time"},
      {{SweepAxis::ExitAtDte{}}, "exit DTE"},
      {{SweepAxis::MaxDaysInTrade{}}, "max days"},
      {{SweepAxis::Contracts{}}, "contracts"},
      {{SweepAxis::PercentOfCapital{}}, "capital %"},
      {{SweepAxis::LegStrike{0, {}}}, "leg 1 delta"},
      {{SweepAxis::LegStrike{1, {}}}, "leg 2 offset %"},
      {{SweepAxis::LegStrike{2, {}}}, "leg 3 strike"},
      {{SweepAxis::LegStrike{4, {}}}, "leg 5"},
      {{SweepAxis::LegStrike{kMaxLeg - 1, {}}}, "leg 18446744073709551615"},
      {{SweepAxis::LegStrike{kMaxLeg, {}}}, "leg 18446744073709551616"},
  };
  for (const auto& c : cases) EXPECT_EQ(sweep_axis_label(c.axis, legs), c.label) << c.label;
}

// Small values are spelled out in full, 1e-7 as 0.0000001, large ones in all their digits, whole
// numbers lose any decimal point, and NaN and the infinities have fixed spellings.
TEST(SweepValueText, NumbersWithoutExponent) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    std::string text;
  } cases[] = {
      {25, "25"},
      {-2, "-2"},
      {100000, "100000"},
      {0, "0"},
      {0.16, "0.16"},
      {12.5, "12.5"},
      {-0.5, "-0.5"},
      {50.5, "50.5"},
      {1e-7, "0.0000001"},
      {1.5e-10, "0.00000000015"},
      {123456.789, "123456.789"},
      {1e21, "1000000000000000000000"},
      {1.5e22, "15000000000000000000000"},
      {std::nan(""), "NaN"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(sweep_value_text(c.value), c.text) << c.text;
}

TEST(SweepValueText, LargeIntegralValuesUseShortestDigits) {
  // 1e300 must print as 1 and 300 zeros, the shortest digits for that double, not its exact binary
  // expansion.
  const std::string text = sweep_value_text(1e300);
  EXPECT_EQ(text, "1" + std::string(300, '0'));
}

// Times pass through unchanged, even malformed ones with spaces, and every optional kind shows an
// absent value as off.
TEST(SweepValueTexts, PerAxisKind) {
  const struct {
    SweepAxis axis;
    std::vector<std::string> texts;
  } cases[] = {
      {{SweepAxis::EntryDte{{0, 7, 4294967295u}}}, {"0", "7", "4294967295"}},
      {{SweepAxis::EntryTime{{"09:35", " 9:75 "}}}, {"09:35", " 9:75 "}},
      {{SweepAxis::ProfitTargetPct{{std::nullopt, 50.5}}}, {"off", "50.5"}},
      {{SweepAxis::StopLossPct{{100.0, std::nullopt}}}, {"100", "off"}},
      {{SweepAxis::ExitTime{{"15:45", std::nullopt}}}, {"15:45", "off"}},
      {{SweepAxis::ExitAtDte{{std::nullopt, 1}}}, {"off", "1"}},
      {{SweepAxis::MaxDaysInTrade{{3, std::nullopt}}}, {"3", "off"}},
      {{SweepAxis::Contracts{{1, 2}}}, {"1", "2"}},
      {{SweepAxis::PercentOfCapital{{5.0, 12.25}}}, {"5", "12.25"}},
      {{SweepAxis::LegStrike{0, {0.16, -2.0}}}, {"0.16", "-2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(sweep_value_texts(c.axis), c.texts);
}

}  // namespace
}  // namespace kestrune
