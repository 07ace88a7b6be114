#include "engine/time_et.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/unicode_trim.hpp"

namespace kestrune {
namespace {

TEST(ParseTimeEt, AcceptedTexts) {
  const std::vector<std::pair<std::string, std::uint16_t>> cases = {
      {"09:35", 575},
      {"9:35", 575},
      {" \t09:35\n", 575},
      {"+9:+35", 575},
      {"0009:35", 575},
      {"23:59", 1439},
      {"0:0", 0},
      {"\u00a0\u300009:35\u2028\u0085", 575},
      {"\u202f\u205f\u1680\u200a9:35\u2000", 575},
  };
  for (const auto& [text, minute] : cases) {
    const auto parsed = parse_time_et(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(*parsed, minute) << text;
  }
}

TEST(ParseTimeEt, RefusedTextsCarryTheUntrimmedOriginal) {
  const std::vector<std::string> cases = {
      "24:00",
      "9:60",
      "9.35",
      "9:35:00",
      ":30",
      "",
      " ",
      "9:",
      "+:30",
      "++9:35",
      "-9:35",
      "9 :35",
      "65536:00",
      "9:35x",
      "\u200b9:35",
      "９:35",
      "9:3 5",
      " 25:00 ",
      "99999999999999999999:1",
  };
  for (const std::string& text : cases) {
    const auto parsed = parse_time_et(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error(), (BacktestError{BacktestError::Kind::bad_time, text})) << text;
  }
}

TEST(TrimUnicodeWhiteSpace, KeepsInnerTextAndBrokenBytes) {
  EXPECT_EQ(trim_unicode_white_space("\u3000 a b\u00a0 "), "a b");
  EXPECT_EQ(trim_unicode_white_space("\u2029\u2029"), "");
  EXPECT_EQ(trim_unicode_white_space("\xa0x\xc2"), "\xa0x\xc2");
  EXPECT_EQ(trim_unicode_white_space("x\xe3\x80"), "x\xe3\x80");
  EXPECT_EQ(trim_unicode_white_space("\u200bx"), "\u200bx");
}

}  // namespace
}  // namespace kestrune
