#include "engine/unicode_trim.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace kestrune {
namespace {

TEST(LeadingScalarValues, CountsCharactersNotBytes) {
  const struct {
    std::string_view text;
    std::size_t count;
    std::string_view prefix;
  } cases[] = {
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 9, "abc"},
      {"abc", 0, ""},
      {"", 4, ""},
      {"\u00e9t\u00e9", 2, "\u00e9t"},
      {"\u20ac\u20ac\u20ac", 2, "\u20ac\u20ac"},
      {"\U0001F600x", 1, "\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(leading_scalar_values(c.text, c.count), c.prefix) << c.text << " " << c.count;
  }
}

}  // namespace
}  // namespace kestrune
