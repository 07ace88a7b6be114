/*
 * Checks that shortest_decimal_text writes a double as a plain decimal with no exponent. It uses
 * the fewest digits that still identify the value, keeps the minus sign on zero and infinity, and
 * drops it on NaN.
 */
#include "engine/decimal_text.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>

namespace kestrune {
namespace {

TEST(DecimalText, ShortestPlainDecimal) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {4500.0, "4500"},
      {4502.5, "4502.5"},
      {0.1, "0.1"},
      {1e-7, "0.0000001"},
      {1e20, "100000000000000000000"},
      {-0.0, "-0"},
      {4500.000000000001, "4500.000000000001"},
      {20241301.0, "20241301"},
      {-0.05, "-0.05"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortest_decimal_text(c.value), c.text) << c.text;
}

TEST(DecimalText, ExtremesFitWithoutExponent) {
  const std::string largest = shortest_decimal_text(std::numeric_limits<double>::max());
  // The largest double is about 1.8e308, an integer of 309 digits, and negating it adds one
  // character for the minus sign.
  EXPECT_EQ(largest.size(), std::size_t{309});
  EXPECT_EQ(shortest_decimal_text(-std::numeric_limits<double>::max()).size(), std::size_t{310});
  const std::string tiny = shortest_decimal_text(std::numeric_limits<double>::denorm_min());
  // The smallest subnormal, about 4.9e-324, comes out as a long run of zeros after the point and
  // ends in its only digit, 5.
  EXPECT_EQ(tiny.substr(0, 2), "0.");
  EXPECT_EQ(tiny.back(), '5');
}

}  // namespace
}  // namespace kestrune
