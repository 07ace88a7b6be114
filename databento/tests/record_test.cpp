/*
 * Checks record_from_json and reported_from_json against two tables. The first holds lines that
 * must parse, each paired with the Record it must equal. The second holds lines that must fail
 * with an exact message naming the problem and its line and column. Each expected Record is built
 * by value, with absent members left empty, so EXPECT_EQ compares every field of what was read.
 */
#include "databento/record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kestrune {
namespace {

// Wraps a signed 64-bit integer as the integer form of a Scalar.
Scalar integer(std::int64_t n) {
  return Scalar{n};
}
// Wraps text as the string form of a Scalar, so a number written as text stays distinct from the
// integer form.
Scalar text(const char* t) {
  return Scalar{std::string(t)};
}
// A Record with only ts_recv set and every other member at its default, for cases that test one
// number.
Record received(Scalar ts_recv) {
  Record record;
  record.ts_recv = std::move(ts_recv);
  return record;
}

TEST(DatabentoRecord, ReadsLinesOfEveryForm) {
  // The expected value of the full object line: the header keeps ts_event and instrument_id 323,
  // while rtype and publisher_id from the line have no place in it.
  const Record quote{Header{text("1704205860000000000"), 323},
                     std::nullopt,
                     text("1704205860000000000"),
                     {Level{text("4500250000000"), text("4500350000000")}}};
  const struct {
    const char* line;
    Record record;
  } cases[] = {
      {"", {}},
      {" \t\r\u00a0\u3000", {}},
      {R"({"ts_recv":"1704205860000000000","hd":{"ts_event":"1704205860000000000","rtype":194,)"
       R"("publisher_id":30,"instrument_id":323},"levels":[{"bid_px":"4500250000000",)"
       R"("ask_px":"4500350000000","bid_sz":1}]})",
       quote},
      // Unknown members are skipped, repeated ones too; white space around the line is trimmed.
      {"\u00a0{\"rtype\":1,\"rtype\":[{}],\"levels\":[]}\u2028", {}},
      {R"({"hd":{"instrument_id":7},"raw_symbol":"SPXW  240119C04750000"})",
       {Header{std::nullopt, 7}, "SPXW  240119C04750000", std::nullopt, {}}},
      {R"({"hd":null,"raw_symbol":null,"ts_recv":null})", {}},
      {R"({"ts_recv":-5,"levels":[{"bid_px":1.5,"ask_px":null},{}]})",
       {std::nullopt, std::nullopt, integer(-5), {Level{Scalar{1.5}, std::nullopt}, Level{}}}},
      // Integers past the signed 64-bit range are floats, and so is -0.
      {R"({"ts_recv":9223372036854775807})", received(integer(INT64_MAX))},
      {R"({"ts_recv":9223372036854775808})", received(Scalar{9223372036854775808.0})},
      {R"({"ts_recv":18446744073709551616})", received(Scalar{18446744073709551616.0})},
      {R"({"ts_recv":-0})", received(Scalar{-0.0})},
      // The array form every record reader of the project accepts.
      {R"([{"instrument_id":1},"X",null,[["1","2"]]])",
       {Header{std::nullopt, 1}, "X", std::nullopt, {Level{text("1"), text("2")}}}},
  };
  // ASSERT stops at the first line that fails to read, printing its error, because dereferencing
  // an empty result is not allowed.
  for (const auto& c : cases) {
    auto read = record_from_json(c.line);
    ASSERT_TRUE(read.has_value()) << c.line << ": " << read.error();
    EXPECT_EQ(*read, c.record) << c.line;
  }
}

// Each column points at the last character read before the failure. In the duplicate case, column
// 22 is the closing quote of the second "ts_recv" key. In the EOF case, column 11 is the colon
// that ends the 11-character line.
TEST(DatabentoRecord, RefusesWithTheReadersTexts) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {R"({"hd":{"ts_event":"1"}})", "missing field `instrument_id` at line 1 column 22"},
      {R"({"levels":null})", "invalid type: null, expected a sequence at line 1 column 14"},
      {R"({"levels":{}})", "invalid type: map, expected a sequence at line 1 column 10"},
      {R"({"ts_recv":1,"ts_recv":2})", "duplicate field `ts_recv` at line 1 column 22"},
      {R"({"hd":{"instrument_id":1,"instrument_id":1}})",
       "duplicate field `instrument_id` at line 1 column 40"},
      {R"({"ts_recv":true})",
       "data did not match any variant of untagged enum Scalar at line 1 column 15"},
      {R"({"levels":[{"bid_px":[1]}]})",
       "data did not match any variant of untagged enum Scalar at line 1 column 24"},
      {R"({"hd":{"instrument_id":-1}})",
       "invalid value: integer `-1`, expected u32 at line 1 column 25"},
      {R"({"hd":{"instrument_id":4294967296}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 33"},
      {R"({"hd":{"instrument_id":1.0}})",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 26"},
      {R"({"hd":5})", "invalid type: integer `5`, expected struct Header at line 1 column 7"},
      {R"({"levels":[5]})", "invalid type: integer `5`, expected struct Level at line 1 column 12"},
      {R"("x")", "invalid type: string \"x\", expected struct Record at line 1 column 3"},
      {R"({"raw_symbol":1})", "invalid type: integer `1`, expected a string at line 1 column 15"},
      {R"( {"ts_recv":1} x)", "trailing characters at line 1 column 15"},
      {R"({"ts_recv":)", "EOF while parsing a value at line 1 column 11"},
  };
  // The result is checked for failure first, since error() is only read on a failed result.
  for (const auto& c : cases) {
    auto read = record_from_json(c.line);
    ASSERT_FALSE(read.has_value()) << c.line;
    EXPECT_EQ(read.error(), c.message) << c.line;
  }
}

// An unknown member such as "case" is skipped, and a null detail reads the same as an absent one.
// A detail of the wrong type, a repeated detail, non-JSON text and an empty line all fail.
TEST(DatabentoRecord, ReportedDetail) {
  EXPECT_EQ(reported_from_json(R"({"detail":"No data","case":1})")->detail, "No data");
  EXPECT_EQ(reported_from_json(R"({"detail":null})")->detail, std::nullopt);
  EXPECT_EQ(reported_from_json("{}")->detail, std::nullopt);
  EXPECT_FALSE(reported_from_json(R"({"detail":5})"));
  EXPECT_FALSE(reported_from_json(R"({"detail":"a","detail":"b"})"));
  EXPECT_FALSE(reported_from_json("Not Found"));
  EXPECT_FALSE(reported_from_json(""));
}

}  // namespace
}  // namespace kestrune
