// What the parser accepts: the kinds of numbers, decoded strings, members in text order, and
// where each value stands.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "json/parse.hpp"

namespace kestrune::json {
namespace {

Value parsed(std::string_view text) {
  auto value = parse(text);
  if (value.has_value()) return std::move(*value);
  ADD_FAILURE() << text << ": " << value.error().text();
  return {};
}

TEST(JsonParse, KeepsIntegersAndFloatsApart) {
  constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
  constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(parsed("5"), Value(std::uint64_t{5}));
  EXPECT_EQ(parsed("0"), Value(std::uint64_t{0}));
  EXPECT_EQ(parsed("-5"), Value(std::int64_t{-5}));
  EXPECT_EQ(parsed("5.0"), Value(5.0));
  EXPECT_EQ(parsed("5e0"), Value(5.0));
  EXPECT_EQ(parsed("1E2"), Value(100.0));
  EXPECT_EQ(parsed("-2.5e-3"), Value(-0.0025));
  EXPECT_EQ(parsed("18446744073709551615"), Value(kU64Max));
  EXPECT_EQ(parsed("18446744073709551616"), Value(18446744073709551616.0));
  EXPECT_EQ(parsed("-9223372036854775808"), Value(kI64Min));
  EXPECT_EQ(parsed("-9223372036854775809"), Value(-9223372036854775809.0));
  EXPECT_EQ(parsed("1.7976931348623157e308"), Value(std::numeric_limits<double>::max()));
  EXPECT_EQ(parsed("5e-324"), Value(std::numeric_limits<double>::denorm_min()));
}

TEST(JsonParse, NegativeZeroAndUnderflowAreSignedFloats) {
  for (const std::string_view text : {"-0", "-0.0", "-1e-400"}) {
    const Value value = parsed(text);
    ASSERT_EQ(value.kind(), Kind::f64) << text;
    EXPECT_EQ(value.as_f64(), 0.0) << text;
    EXPECT_TRUE(std::signbit(value.as_f64())) << text;
  }
  const Value underflow = parsed("1e-400");
  ASSERT_EQ(underflow.kind(), Kind::f64);
  EXPECT_FALSE(std::signbit(underflow.as_f64()));
}

TEST(JsonParse, DecodesStrings) {
  struct Case {
    std::string_view text;
    std::string_view decoded;
  };
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u00e9\u00E9")", "\xC3\xA9\xC3\xA9"},
      {R"("\u20ac")", "\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\udbff\udfff")", "\xF4\x8F\xBF\xBF"},
      {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"\"\x7F\"", "\x7F"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), Value(std::string(c.decoded))) << c.text;
  EXPECT_EQ(parsed(R"("a\u0000b")").as_string(), std::string("a\0b", 3));
}

TEST(JsonParse, KeepsMembersInTextOrderWithDuplicates) {
  const Value value = parsed(R"({"b": 1, "a": [true, false, null], "b": {}})");
  const Object& members = value.as_object();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].name, "b");
  EXPECT_EQ(members[1].name, "a");
  EXPECT_EQ(members[2].name, "b");
  EXPECT_EQ(members[1].value, Value(Array{Value(true), Value(false), Value(Null{})}));
  EXPECT_EQ(*value.find("b"), Value(std::uint64_t{1}));
  EXPECT_EQ(value.find("c"), nullptr);
}

TEST(JsonParse, RecordsWhereEachValueStartsAndEnds) {
  const Value value = parsed("{\n  \"name\": \"x\",\n  \"legs\": [ 12 , -3.5 ]\n}");
  EXPECT_EQ(value.position(), (Position{1, 1}));
  EXPECT_EQ(value.end(), (Position{4, 1}));
  const Member& name = value.as_object()[0];
  EXPECT_EQ(name.name_end, (Position{2, 8}));
  EXPECT_EQ(name.value.position(), (Position{2, 11}));
  EXPECT_EQ(name.value.end(), (Position{2, 13}));
  const Value& legs = value.as_object()[1].value;
  EXPECT_EQ(legs.position(), (Position{3, 11}));
  EXPECT_EQ(legs.end(), (Position{3, 23}));
  EXPECT_EQ(legs.as_array()[0].position(), (Position{3, 13}));
  EXPECT_EQ(legs.as_array()[0].end(), (Position{3, 14}));
  EXPECT_EQ(legs.as_array()[1].position(), (Position{3, 18}));
  EXPECT_EQ(legs.as_array()[1].end(), (Position{3, 21}));
}

TEST(JsonParse, AcceptsSurroundingWhitespace) {
  EXPECT_EQ(parsed(" \t\r\n[ ]\n "), Value(Array{}));
  EXPECT_EQ(parsed("{ }"), Value(Object{}));
}

}  // namespace
}  // namespace kestrune::json
