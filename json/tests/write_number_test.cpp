// The number form: plain with at least one decimal from 1e-5 up to below 1e16, exponent form
// outside, null when not finite; and every finite double reads back bit for bit.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "json/parse.hpp"
#include "json/write.hpp"

namespace kestrune::json {
namespace {

std::string number_text(double x) {
  std::string out;
  write_json_number(out, x);
  return out;
}

TEST(JsonNumber, WritesTheSystemsForm) {
  struct Case {
    double x;
    std::string_view text;
  };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {5000, "5000.0"},
      {100000, "100000.0"},
      {-2, "-2.0"},
      {0.04, "0.04"},
      {0.65, "0.65"},
      {-12.5, "-12.5"},
      {0.1, "0.1"},
      {123.456, "123.456"},
      {12345678.9, "12345678.9"},
      {1e-5, "0.00001"},
      {0.00001234, "0.00001234"},
      {9.99e-6, "9.99e-6"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {-1.5e16, "-1.5e+16"},
      {1e21, "1e+21"},
      {9007199254740993.0, "9007199254740992.0"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {-std::numeric_limits<double>::min(), "-2.2250738585072014e-308"},
      {std::nan(""), "null"},
      {kInf, "null"},
      {-kInf, "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(number_text(c.x), c.text) << c.text;
  std::string absent;
  write_json_number(absent, std::optional<double>{});
  EXPECT_EQ(absent, "null");
}

void expect_round_trip(double x) {
  const std::string text = number_text(x);
  const auto value = parse(text);
  ASSERT_TRUE(value.has_value()) << text;
  ASSERT_EQ(value->kind(), Kind::f64) << text;
  ASSERT_EQ(std::bit_cast<std::uint64_t>(value->as_f64()), std::bit_cast<std::uint64_t>(x)) << text;
}

TEST(JsonNumber, EdgesReadBackBitForBit) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (const double edge :
       {1e-5, 1e16, 0.0, std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(), 1.0, 0.1}) {
    double below = edge;
    double above = edge;
    for (int step = 0; step < 64; ++step) {
      expect_round_trip(below);
      expect_round_trip(-below);
      expect_round_trip(above);
      expect_round_trip(-above);
      below = std::nextafter(below, 0.0);
      if (above < std::numeric_limits<double>::max()) above = std::nextafter(above, kInf);
    }
  }
}

TEST(JsonNumber, RandomFiniteDoublesReadBackBitForBit) {
  std::mt19937_64 random(20261213);
  constexpr std::uint64_t kMantissa = (std::uint64_t{1} << 52) - 1;
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  for (int i = 0; i < 200'000; ++i) {
    const std::uint64_t bits = random();
    const double any = std::bit_cast<double>(bits);
    if (std::isfinite(any)) expect_round_trip(any);
    expect_round_trip(std::bit_cast<double>(bits & (kMantissa | kSign)));  // subnormal
    // Plain-range magnitudes, where the digits are laid out by hand.
    const std::uint64_t exponent = 1006 + random() % 48;  // about 2^-17 .. 2^54
    expect_round_trip(std::bit_cast<double>((bits & (kMantissa | kSign)) | exponent << 52));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kestrune::json
