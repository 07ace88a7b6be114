// Every refusal of the parser: its message and where reading stopped, as serde_json reports
// them, so "strategies.json" faults read the same.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/parse.hpp"

namespace kestrune::json {
namespace {

struct Refusal {
  std::string_view text;
  std::string_view message;
  std::uint32_t line;
  std::uint32_t column;
};

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kControl =
    "control character (\\u0000-\\u001F) found while parsing a string";

constexpr Refusal kRefusals[] = {
    {"", kEofValue, 1, 0},
    {"   ", kEofValue, 1, 3},
    {"\n\n", kEofValue, 3, 0},
    {"\xEF\xBB\xBF[]", "expected value", 1, 1},
    {"[] x", "trailing characters", 1, 4},
    {"[]]", "trailing characters", 1, 3},
    {"x", "expected value", 1, 1},
    {"[", "EOF while parsing a list", 1, 1},
    {"[1", "EOF while parsing a list", 1, 2},
    {"[1,", kEofValue, 1, 3},
    {"[1,]", "trailing comma", 1, 4},
    {"[1 2]", "expected `,` or `]`", 1, 4},
    {"[1x]", "expected `,` or `]`", 1, 3},
    {"{", "EOF while parsing an object", 1, 1},
    {"{\"a\"", "EOF while parsing an object", 1, 4},
    {"{\"a\" 1}", "expected `:`", 1, 6},
    {"{\"a\":", kEofValue, 1, 5},
    {"{\"a\":1", "EOF while parsing an object", 1, 6},
    {"{\"a\":1,", kEofValue, 1, 7},
    {"{\"a\":1,}", "trailing comma", 1, 8},
    {"{\"a\":1 \"b\":2}", "expected `,` or `}`", 1, 8},
    {"{1:2}", "key must be a string", 1, 2},
    {"nul", kEofValue, 1, 3},
    {"nulx", "expected ident", 1, 4},
    {"trUe", "expected ident", 1, 3},
    {"fals", kEofValue, 1, 4},
    {"-", kEofValue, 1, 1},
    {"-a", "invalid number", 1, 2},
    {"01", "invalid number", 1, 2},
    {"-01", "invalid number", 1, 3},
    {"1.", kEofValue, 1, 2},
    {"1.x", "invalid number", 1, 3},
    {"1e", kEofValue, 1, 2},
    {"1e+", kEofValue, 1, 3},
    {"1ex", "invalid number", 1, 3},
    {"1e400", "number out of range", 1, 5},
    {"-1e400", "number out of range", 1, 6},
    {"[1.8e308]", "number out of range", 1, 8},
    {"\"abc", "EOF while parsing a string", 1, 4},
    {"\"a\x01\"", kControl, 1, 3},
    {"\"a\nb\"", kControl, 2, 0},
    {"\"\\x\"", "invalid escape", 1, 3},
    {"\"\\", "EOF while parsing a string", 1, 2},
    {"\"\\u12\"", "EOF while parsing a string", 1, 6},
    {"\"\\u12g4\"", "invalid escape", 1, 7},
    {"\"\\uDC00\"", "lone leading surrogate in hex escape", 1, 7},
    {"\"\\uD800\"", "unexpected end of hex escape", 1, 8},
    {"\"\\uD800\\n\"", "unexpected end of hex escape", 1, 9},
    {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape", 1, 13},
    {"\"\xFF\"", "invalid unicode code point", 1, 3},
    {"\"\xC3\"", "invalid unicode code point", 1, 3},
    {"\"\xED\xA0\x80\"", "invalid unicode code point", 1, 5},
    {"\"\xC0\xAF\"", "invalid unicode code point", 1, 4},
    {"\"\xF4\x90\x80\x80\"", "invalid unicode code point", 1, 6},
    {"\"\xFF", "EOF while parsing a string", 1, 2},
    {"\"\xFF\x01\"", kControl, 1, 3},
    {"[\n  1,\n  x\n]", "expected value", 3, 3},
    {"{\n  \"a\": [1,\n  2,]}", "trailing comma", 3, 5},
};

TEST(JsonParse, RefusesWithMessageAndPosition) {
  for (const Refusal& refusal : kRefusals) {
    SCOPED_TRACE(::testing::Message() << "text: " << refusal.text);
    const auto parsed = parse(refusal.text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message, refusal.message);
    EXPECT_EQ(parsed.error().position, (Position{refusal.line, refusal.column}));
  }
}

TEST(JsonParse, ErrorTextEndsWithPosition) {
  EXPECT_EQ(parse("").error().text(), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(parse("[]\n\n  }").error().text(), "trailing characters at line 3 column 3");
}

std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonParse, LimitsNesting) {
  EXPECT_TRUE(parse(nested(kMaxDepth - 1)).has_value());
  const auto refused = parse(nested(kMaxDepth));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "recursion limit exceeded");
  EXPECT_EQ(refused.error().position, (Position{1, kMaxDepth}));
  // Far deeper than the stack would allow still comes back as a refusal.
  EXPECT_FALSE(parse(std::string(1'000'000, '[')).has_value());
  EXPECT_FALSE(parse(std::string(500'000, '{')).has_value());
}

}  // namespace
}  // namespace kestrune::json
