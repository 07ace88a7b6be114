#include "databento/record_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {

// The json/ reader's verdict on a line, as facts or its message.
std::expected<RecordFacts, std::string> reference(std::string_view line, Record& keep) {
  auto record = record_from_json(line);
  if (!record) return std::unexpected(record.error());
  keep = std::move(*record);
  return record_facts(keep);
}

std::string nested(int depth) {
  return R"({"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Lines of the service's usual shape: the simdjson parse must take them itself.
const std::vector<std::string> kUsualLines = {
    R"({"ts_recv":"1704205860000000000","hd":{"ts_event":"1704205860000000000","rtype":194,)"
    R"("publisher_id":30,"instrument_id":323},"levels":[{"bid_px":"4500250000000",)"
    R"("ask_px":"4500350000000","bid_sz":1,"ask_sz":2,"bid_pb":30,"ask_pb":30}]})",
    R"({"ts_recv":"2024-01-02T14:31:00.000000000Z","hd":{"ts_event":null,"instrument_id":1},)"
    R"("levels":[{"bid_px":"4500.250000000","ask_px":null}]})",
    R"({"ts_recv":"18446744073709551615","hd":{"ts_event":"1","instrument_id":9},"levels":[]})",
    R"({"ts_recv":1704205860000000000,"hd":{"instrument_id":4294967295},)"
    R"("levels":[{"bid_px":4500.25,"ask_px":4500250000000}]})",
    R"({"hd":{"ts_event":"1704171600000000000","rtype":19,"instrument_id":77},)"
    R"("raw_symbol":"SPXW  240119C04750000","strike_price":"4750000000000","expiration":"1"})",
    R"({"ts_recv":18446744073709551615,"hd":{"instrument_id":5}})",
    R"({"ts_recv":1e-400,"hd":null,"raw_symbol":null})",
    R"({"h\u0064":{"instrument_id":3},"raw_symbol":"\u00e9\u6f22"})",
    R"({"x":{"hd":1,"hd":2},"y":[{"levels":null}],"x":3})",
    " \t{\"hd\":{\"instrument_id\":12}}\r",
};

// Lines the json/ reader decides: errors, odd numbers and odd forms.
const std::vector<std::string> kOddLines = {
    "",
    "   ",
    "\u00a0{\"hd\":{\"instrument_id\":12}}\u2028",
    "\xEF\xBB\xBF{}",
    R"({"ts_recv":-0})",
    R"({"ts_recv":0})",
    R"({"hd":{"instrument_id":-0}})",
    R"({"hd":{"instrument_id":0}})",
    R"({"ts_recv":1e400})",
    R"({"ts_recv":9223372036854775808})",
    R"({"ts_recv":18446744073709551616})",
    R"({"ts_recv":-9223372036854775809})",
    R"({"levels":[{"bid_px":-0,"ask_px":-0.0}]})",
    R"({"hd":{"instrument_id":18446744073709551616}})",
    R"({"hd":{"instrument_id":4294967296}})",
    R"({"hd":{"instrument_id":1.0}})",
    R"({"hd":{"instrument_id":"1"}})",
    R"({"hd":{"ts_event":"1"}})",
    R"({"hd":{"instrument_id":1,"instrument_id":1}})",
    R"({"hd":{"ts_event":1,"ts_event":1,"instrument_id":1}})",
    R"({"hd":{"instrument_id":1},"hd":null})",
    R"({"raw_symbol":"a","raw_symbol":"b"})",
    R"({"levels":[],"levels":[]})",
    R"({"levels":[{"bid_px":1,"bid_px":1}]})",
    R"({"levels":null})",
    R"({"levels":{}})",
    R"({"levels":[null]})",
    R"({"levels":[{"bid_px":1,"ask_px":2},5]})",
    R"({"levels":[["1","2"]]})",
    R"({"levels":[{"ask_px":{"x":1}}]})",
    R"({"ts_recv":true})",
    R"({"ts_recv":[1]})",
    R"({"raw_symbol":5})",
    R"({"hd":[]})",
    R"({"hd":["1",2]})",
    R"([{"instrument_id":1},"X",null,[["1","2"]]])",
    R"([])",
    R"("x")",
    R"(null)",
    R"({"ts_recv":1} x)",
    R"({"ts_recv":1}{"ts_recv":2})",
    R"({"ts_recv":1,})",
    R"({"raw_symbol":"\ud800"})",
    R"({"raw_symbol":"\udc00\ud800"})",
    "{\"raw_symbol\":\"a\x01\"}",
    "{\"raw_symbol\":\"\xC0\xAF\"}",
    "{\"raw_symbol\":\"\xED\xA0\x80\"}",
    R"({"ts_recv":01})",
    R"({"ts_recv":1.})",
    nested(60),
    nested(63),
    nested(64),
    nested(126),
    nested(127),
    nested(200),
};

TEST(DatabentoRecordReader, AgreesWithTheJsonReader) {
  RecordReader reader;
  for (const auto* lines : {&kUsualLines, &kOddLines}) {
    for (const std::string& line : *lines) {
      Record keep;
      const auto expected = reference(line, keep);
      const auto read = reader.read(line);
      EXPECT_EQ(read, expected) << line;
    }
  }
}

TEST(DatabentoRecordReader, TakesTheUsualShapeItself) {
  RecordReader reader;
  for (const std::string& line : kUsualLines) ASSERT_TRUE(reader.read(line).has_value()) << line;
  EXPECT_EQ(reader.handed_over(), 0u);
}

TEST(DatabentoRecordReader, FactsOfAQuoteAndADefinition) {
  RecordReader reader;
  const RecordFacts quote{true, 323, std::nullopt, 1704205860, LevelPrices{4500.25, 4500.35}};
  EXPECT_EQ(reader.read(kUsualLines[0]), quote);
  const auto definition = reader.read(kUsualLines[4]);
  ASSERT_TRUE(definition.has_value());
  EXPECT_EQ(definition->instrument_id, 77u);
  EXPECT_EQ(definition->raw_symbol, "SPXW  240119C04750000");
  EXPECT_EQ(definition->prices, std::nullopt);
}

}  // namespace
}  // namespace kestrune
