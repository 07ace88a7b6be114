#include "databento/number_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {
namespace {

// The plain reading, a digit at a time.
std::optional<std::uint64_t> digit_by_digit(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

TEST(DatabentoPlainDigits, ReadsOneToNineteenDigits) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"7", 7},
      {"12345678", 12345678},
      {"4500250000000", 4500250000000},
      {"0004500250000000", 4500250000000},
      {"1704205860000000000", 1704205860000000000},
      {"9999999999999999999", 9999999999999999999u},
      {"", std::nullopt},
      {"00000000000000000001", std::nullopt},
      {"+1", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"4500.25", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_plain_digits(c.text), c.value) << c.text;
}

// Every length, with each odd byte at each place: the bytes beside the digits ('/' and ':'),
// bytes that carry when six is added, and non-ASCII ones.
TEST(DatabentoPlainDigits, AgreesWithADigitAtATime) {
  const std::string odd_bytes = std::string("/:\0 .+-a\x7f\x80\xc3\xf9\xfa\xff", 14);
  for (std::size_t length = 0; length <= 21; ++length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('0' + (7 * i + 3) % 10);
    EXPECT_EQ(read_plain_digits(text), digit_by_digit(text)) << text;
    for (std::size_t at = 0; at < length; ++at) {
      for (char odd : odd_bytes) {
        std::string changed = text;
        changed[at] = odd;
        EXPECT_EQ(read_plain_digits(changed), std::nullopt) << changed;
      }
    }
  }
}

}  // namespace
}  // namespace kestrune
