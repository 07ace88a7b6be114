// Scalar and enumeration readers, the found-value vocabulary and the error text.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "json/parse.hpp"
#include "json/read.hpp"

namespace kestrune::json {
namespace {

Value parsed(std::string_view text) {
  auto value = parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : Value{};
}

// "ok:<value>" or the refusal message, so one table column holds either outcome.
template <class T>
std::string outcome(const Read<T>& read) {
  if (!read) return read.error().message;
  return "ok:" + std::to_string(*read);
}

TEST(JsonReadDescribe, NamesEveryKindOfFoundValue) {
  const struct {
    std::string_view json;
    std::string_view description;
  } cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-1", "integer `-1`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"2.0", "floating point `2.0`"},
      {"1e2", "floating point `100.0`"},
      {"-0.5", "floating point `-0.5`"},
      {R"("x")", R"(string "x")"},
      {R"("a\"b\\c\nd\u0001")", R"(string "a\"b\\c\nd\u{1}")"},
      {R"("é")", R"(string "é")"},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(parsed(c.json)), c.description) << c.json;
}

TEST(JsonReadScalars, IntegersTakeIntegerTokensWithinTheirRange) {
  const struct {
    std::string_view json;
    std::string_view u16, u32, i32, u64;
  } cases[] = {
      {"0", "ok:0", "ok:0", "ok:0", "ok:0"},
      {"65535", "ok:65535", "ok:65535", "ok:65535", "ok:65535"},
      {"65536", "invalid value: integer `65536`, expected u16", "ok:65536", "ok:65536", "ok:65536"},
      {"4294967295", "invalid value: integer `4294967295`, expected u16", "ok:4294967295",
       "invalid value: integer `4294967295`, expected i32", "ok:4294967295"},
      {"4294967296", "invalid value: integer `4294967296`, expected u16",
       "invalid value: integer `4294967296`, expected u32",
       "invalid value: integer `4294967296`, expected i32", "ok:4294967296"},
      {"2147483647", "invalid value: integer `2147483647`, expected u16", "ok:2147483647",
       "ok:2147483647", "ok:2147483647"},
      {"-2147483648", "invalid value: integer `-2147483648`, expected u16",
       "invalid value: integer `-2147483648`, expected u32", "ok:-2147483648",
       "invalid value: integer `-2147483648`, expected u64"},
      {"-2147483649", "invalid value: integer `-2147483649`, expected u16",
       "invalid value: integer `-2147483649`, expected u32",
       "invalid value: integer `-2147483649`, expected i32",
       "invalid value: integer `-2147483649`, expected u64"},
      {"-1", "invalid value: integer `-1`, expected u16",
       "invalid value: integer `-1`, expected u32", "ok:-1",
       "invalid value: integer `-1`, expected u64"},
      {"18446744073709551615", "invalid value: integer `18446744073709551615`, expected u16",
       "invalid value: integer `18446744073709551615`, expected u32",
       "invalid value: integer `18446744073709551615`, expected i32", "ok:18446744073709551615"},
      {"2.0", "invalid type: floating point `2.0`, expected u16",
       "invalid type: floating point `2.0`, expected u32",
       "invalid type: floating point `2.0`, expected i32",
       "invalid type: floating point `2.0`, expected u64"},
      {"1e2", "invalid type: floating point `100.0`, expected u16",
       "invalid type: floating point `100.0`, expected u32",
       "invalid type: floating point `100.0`, expected i32",
       "invalid type: floating point `100.0`, expected u64"},
      {"-0", "invalid type: floating point `-0.0`, expected u16",
       "invalid type: floating point `-0.0`, expected u32",
       "invalid type: floating point `-0.0`, expected i32",
       "invalid type: floating point `-0.0`, expected u64"},
      {R"("7")", R"(invalid type: string "7", expected u16)",
       R"(invalid type: string "7", expected u32)", R"(invalid type: string "7", expected i32)",
       R"(invalid type: string "7", expected u64)"},
      {"null", "invalid type: null, expected u16", "invalid type: null, expected u32",
       "invalid type: null, expected i32", "invalid type: null, expected u64"},
  };
  for (const auto& c : cases) {
    const Value value = parsed(c.json);
    EXPECT_EQ(outcome(read_u16(value, Mode::argument)), c.u16) << c.json;
    EXPECT_EQ(outcome(read_u32(value, Mode::argument)), c.u32) << c.json;
    EXPECT_EQ(outcome(read_i32(value, Mode::argument)), c.i32) << c.json;
    EXPECT_EQ(outcome(read_u64(value, Mode::argument)), c.u64) << c.json;
  }
}

TEST(JsonReadScalars, FloatsStringsAndBooleans) {
  EXPECT_EQ(read_f64(parsed("5000"), Mode::argument), 5000.0);
  EXPECT_EQ(read_f64(parsed("-3"), Mode::argument), -3.0);
  EXPECT_EQ(read_f64(parsed("0.65"), Mode::argument), 0.65);
  EXPECT_EQ(read_f64(parsed("null"), Mode::argument).error().message,
            "invalid type: null, expected f64");
  EXPECT_EQ(read_f64(parsed("true"), Mode::argument).error().message,
            "invalid type: boolean `true`, expected f64");
  EXPECT_EQ(read_string(parsed(R"(" padded ")"), Mode::argument), " padded ");
  EXPECT_EQ(read_string(parsed("5"), Mode::argument).error().message,
            "invalid type: integer `5`, expected a string");
  EXPECT_EQ(read_bool(parsed("false"), Mode::argument), false);
  EXPECT_EQ(read_bool(parsed("0"), Mode::argument).error().message,
            "invalid type: integer `0`, expected a boolean");
}

constexpr std::array<std::string_view, 3> kColours{"red", "green", "blue"};
constexpr std::array<std::string_view, 2> kPair{"on", "off"};

TEST(JsonReadEnum, WordOrSingleMemberMapInBothModes) {
  const struct {
    std::string_view json;
    std::string_view argument;
    std::string_view text;  // the same as argument when empty
  } cases[] = {
      {R"("green")", "ok:1", ""},
      {R"({"blue": null})", "ok:2", ""},
      {R"("Green")", "unknown variant `Green`, expected one of `red`, `green`, `blue`", ""},
      {R"({"Blue": null})", "unknown variant `Blue`, expected one of `red`, `green`, `blue`", ""},
      {R"({"blue": 1})", "invalid type: integer `1`, expected unit", ""},
      {R"({"blue": {}})", "invalid type: map, expected unit", ""},
      {"{}", "invalid value: map, expected map with a single key", "expected value"},
      {R"({"red": null, "blue": null})", "invalid value: map, expected map with a single key",
       "expected value"},
      // A name given twice is one key to a command argument.
      {R"({"red": 1, "red": null})", "ok:0", "invalid type: integer `1`, expected unit"},
      // Text mode judges the first member before it sees the second.
      {R"({"pink": null, "blue": null})", "invalid value: map, expected map with a single key",
       "unknown variant `pink`, expected one of `red`, `green`, `blue`"},
      {"3", "invalid type: integer `3`, expected string or map", "expected value"},
      {"null", "invalid type: null, expected string or map", "expected value"},
      {"true", "invalid type: boolean `true`, expected string or map", "expected value"},
      {R"(["red"])", "invalid type: sequence, expected string or map", "expected value"},
  };
  for (const auto& c : cases) {
    const Value value = parsed(c.json);
    EXPECT_EQ(outcome(read_variant(value, Mode::argument, kColours)), c.argument) << c.json;
    auto text = read_variant(value, Mode::text, kColours);
    EXPECT_EQ(outcome(text), c.text.empty() ? c.argument : c.text) << c.json;
    if (!text) {
      EXPECT_TRUE(text.error().position.has_value()) << c.json;
    }
  }
  EXPECT_EQ(read_variant(parsed(R"("of")"), Mode::argument, kPair).error().message,
            "unknown variant `of`, expected `on` or `off`");
}

TEST(JsonReadError, TextModeAddsWhereReadingStopped) {
  const Value value = parsed("[\n  1,\n  \"x\"\n]");
  auto read = read_sequence(value, Mode::text, read_u32);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), R"(invalid type: string "x", expected u32 at line 3 column 5)");

  auto argument = read_sequence(value, Mode::argument, read_u32);
  ASSERT_FALSE(argument);
  EXPECT_EQ(argument.error().text(), R"(invalid type: string "x", expected u32)");
}

TEST(JsonReadError, ReadTextKeepsTheParserMessage) {
  auto empty = read_text("", read_u32);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text(), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(read_text(" 7 ", read_u32), 7u);
}

TEST(JsonReadSequence, ReadsEveryElementOrNamesTheWrongType) {
  EXPECT_EQ(read_sequence(parsed("[]"), Mode::argument, read_u32)->size(), 0u);
  EXPECT_EQ(read_sequence(parsed("[1, 2]"), Mode::argument, read_u32),
            (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(read_sequence(parsed("{}"), Mode::argument, read_u32).error().message,
            "invalid type: map, expected a sequence");
  auto optional = read_sequence(parsed("[null, 3]"), Mode::argument, nullable(read_u32));
  ASSERT_TRUE(optional);
  EXPECT_EQ(*optional, (std::vector<std::optional<std::uint32_t>>{std::nullopt, 3}));
}

}  // namespace
}  // namespace kestrune::json
