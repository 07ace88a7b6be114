/*
 * Checks that the signed 32-bit, signed 64-bit and unsigned 32-bit text readers accept one
 * optional sign followed by digits, and reject malformed or out-of-range text.
 */
#include "engine/integer_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrune {
namespace {

TEST(IntegerText, OneSignThenDigitsWithinRange) {
  // Each field holds what one reader must return, with nullopt where that reader must refuse the
  // text.
  const struct {
    std::string_view text;
    std::optional<std::int32_t> i32;
    std::optional<std::int64_t> i64;
    // The unsigned reader refuses any minus sign, even on -5, while all three readers accept
    // leading zeros.
    std::optional<std::uint32_t> u32;
  } cases[] = {
      {"5", 5, 5, 5},
      {"+5", 5, 5, 5},
      {"-5", -5, -5, std::nullopt},
      {"00012", 12, 12, 12},
      {"2147483647", 2147483647, 2147483647, 2147483647u},
      {"2147483648", std::nullopt, 2147483648, 2147483648u},
      {"-2147483648", INT32_MIN, INT32_MIN, std::nullopt},
      {"-2147483649", std::nullopt, -2147483649, std::nullopt},
      {"4294967296", std::nullopt, 4294967296, std::nullopt},
      {"-9223372036854775808", std::nullopt, INT64_MIN, std::nullopt},
      {"9223372036854775808", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt, std::nullopt},
      {"+-1", std::nullopt, std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt, std::nullopt},
      {"1.0", std::nullopt, std::nullopt, std::nullopt},
      {"0x1", std::nullopt, std::nullopt, std::nullopt},
  };
  // Every text goes through all three readers, so one row checks each type's bound: 2147483648 is
  // one past the int32 limit and 4294967296 is one past the uint32 limit.
  for (const auto& c : cases) {
    EXPECT_EQ(read_i32_text(c.text), c.i32) << c.text;
    EXPECT_EQ(read_i64_text(c.text), c.i64) << c.text;
    EXPECT_EQ(read_u32_text(c.text), c.u32) << c.text;
  }
}

}  // namespace
}  // namespace kestrune
