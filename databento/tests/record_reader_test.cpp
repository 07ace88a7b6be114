/*
 * Tests RecordReader against a reference: record_from_json followed by record_facts. Every usual
 * and odd line must give the same facts or the same error message, read alone, read with padding
 * after it, and read within blocks of many lines. Blocks are compared with reading line by line up
 * to the first error. The usual lines must never be handed to the reference parser.
 */
#include "databento/record_reader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

// The json/ reader's verdict on a line, as facts or its message.
std::expected<RecordFacts, std::string> reference(std::string_view line, Record& keep) {
  // The record is moved into keep before its facts are taken, because the facts hold views into
  // the record and must not outlive it.
  auto record = record_from_json(line);
  if (!record) return std::unexpected(record.error());
  keep = std::move(*record);
  return record_facts(keep);
}

// Nests depth arrays in one value. The depths straddle 64 and 127 so both readers meet the same
// nesting limits.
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

// Each line is read alone, then again as a view whose buffer carries kRecordLinePadding '}' bytes
// past its end.
TEST(DatabentoRecordReader, AgreesWithTheJsonReader) {
  RecordReader reader;
  for (const auto* lines : {&kUsualLines, &kOddLines}) {
    for (const std::string& line : *lines) {
      Record keep;
      const auto expected = reference(line, keep);
      EXPECT_EQ(reader.read(line), expected) << line;
      // The padding bytes lie outside the view and must not change the verdict.
      const std::string padded = line + std::string(kRecordLinePadding, '}');
      EXPECT_EQ(reader.read_padded(std::string_view(padded).substr(0, line.size())), expected)
          << line;
    }
  }
}

// A line's facts as text, so that facts outlive the views they were read with.
std::string shown(const RecordFacts& facts) {
  // Copies the symbol into a string, since the facts' view dies with the record it came from.
  return ::testing::PrintToString(std::tuple(
      facts.has_header, facts.instrument_id,
      facts.raw_symbol ? std::optional<std::string>(*facts.raw_symbol) : std::nullopt, facts.time,
      facts.prices ? std::optional(std::pair(facts.prices->bid, facts.prices->ask))
                   : std::nullopt));
}

// What reading lines comes to: the facts handed on, then the error that ended the reading.
// Facts of nothing at all (blank lines, "{}") are left out: a block may pass blank lines over.
struct Reading {
  // Each set of facts is kept as text from shown, so two readings compare after their records are
  // gone.
  std::vector<std::string> facts;
  std::optional<std::string> error;
  friend bool operator==(const Reading&, const Reading&) = default;
};

// Stops at the first line the reference refuses and keeps its message, as read_lines is expected
// to.
Reading one_at_a_time(const std::vector<std::string>& lines) {
  Reading reading;
  for (const std::string& line : lines) {
    Record keep;
    const auto facts = reference(line, keep);
    if (!facts) {
      reading.error = facts.error();
      break;
    }
    // Facts equal to RecordFacts{} are left out, matching in_a_block.
    if (*facts != RecordFacts{}) reading.facts.push_back(shown(*facts));
  }
  return reading;
}

// The lines as one block, each ended by `line_end` but the last, which ends with `last_end`.
Reading in_a_block(RecordReader& reader, const std::vector<std::string>& lines,
                   std::string_view line_end = "\n", std::string_view last_end = "\n") {
  std::string block;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    block += lines[i];
    // line_end and last_end let one block end lines with CRLF and leave the last line unended.
    block += i + 1 < lines.size() ? line_end : last_end;
  }
  const std::size_t size = block.size();
  // read_lines gets only the first size bytes; the padding past them is there to be read beyond.
  block.append(kRecordLinePadding, '}');
  Reading reading;
  const auto use = [&](const RecordFacts& facts) {
    if (facts != RecordFacts{}) reading.facts.push_back(shown(facts));
  };
  // use is called once per line read; the first error ends read_lines and is kept.
  const auto read = reader.read_lines(std::string_view(block).substr(0, size), use);
  if (!read) reading.error = read.error();
  return reading;
}

// Beyond the three whole lists, each odd line is tried after the usual lines, alone, and twice
// between a definition and a quote.
TEST(DatabentoRecordReader, BlocksAgreeWithTheJsonReaderLineByLine) {
  RecordReader reader;
  std::vector<std::vector<std::string>> blocks = {kUsualLines, kOddLines, {}};
  for (const std::string& odd : kOddLines) {
    std::vector<std::string> lines = kUsualLines;
    lines.push_back(odd);
    lines.push_back(kUsualLines[0]);
    blocks.push_back(lines);
    blocks.push_back({odd});
    blocks.push_back({kUsualLines[4], odd, odd, kUsualLines[0]});
  }
  // Documents that share a line, or spread over several, or follow a line that is cut short.
  blocks.push_back({R"({"hd":{"instrument_id":1}} {"hd":{"instrument_id":2}})"});
  // A lone CR inside a line separates two documents, yet the reference reads it as one line.
  blocks.push_back({"{\"hd\":{\"instrument_id\":1}}\r{\"hd\":{\"instrument_id\":2}}", "{}"});
  // One document split over two lines: the reference refuses the first half, so the block must end
  // with that error.
  blocks.push_back({"{\"hd\":", "{\"instrument_id\":1}}", kUsualLines[0]});
  blocks.push_back({kUsualLines[0], R"({"hd":{"instrument_id":1})"});
  // Blank lines are passed over, and a bare number on the last line gives its verdict.
  blocks.push_back({kUsualLines[0], "   ", "\t", kUsualLines[0], " 5 "});
  for (const auto& lines : blocks) {
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    const Reading expected = one_at_a_time(lines);
    EXPECT_EQ(in_a_block(reader, lines), expected) << joined;
    // The same blocks with CRLF ends and no end on the last line must give the same reading.
    EXPECT_EQ(in_a_block(reader, lines, "\r\n", ""), expected) << "CRLF, none last: " << joined;
  }
}

TEST(DatabentoRecordReader, TakesTheUsualShapeItself) {
  RecordReader reader;
  for (const std::string& line : kUsualLines) ASSERT_TRUE(reader.read(line).has_value()) << line;
  EXPECT_EQ(in_a_block(reader, kUsualLines), one_at_a_time(kUsualLines));
  // handed_over of 0 means the fast parse took every usual line itself.
  EXPECT_EQ(reader.handed_over(), 0u);
}

TEST(DatabentoRecordReader, FactsOfAQuoteAndADefinition) {
  RecordReader reader;
  // Prices of 4500250000000 and 4500350000000 come out as 4500.25 and 4500.35. The nanosecond
  // stamp comes out as 1704205860 seconds.
  const RecordFacts quote{true, 323, std::nullopt, 1704205860, LevelPrices{4500.25, 4500.35}};
  EXPECT_EQ(reader.read(kUsualLines[0]), quote);
  const auto definition = reader.read(kUsualLines[4]);
  ASSERT_TRUE(definition.has_value());
  EXPECT_EQ(definition->instrument_id, 77u);
  EXPECT_EQ(definition->raw_symbol, "SPXW  240119C04750000");
  // A definition line carries a symbol but no levels, so its prices stay empty.
  EXPECT_EQ(definition->prices, std::nullopt);
}

}  // namespace
}  // namespace kestrune
