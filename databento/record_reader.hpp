#pragma once
// Reads the lines of a timeseries answer into what the fetcher uses of them. A simdjson parse
// takes the usual shape of a line; every line it does not plainly accept (a parse error, an
// unusual form, a repeated or mistyped known member, deep nesting, a huge integer) goes to the
// json/ reader, which is the authority on what a line is and on every refusal text.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "databento/record.hpp"
#include "databento/record_values.hpp"

namespace kestrune {

// What the fetcher uses of one record. The symbol's view lives until the next read.
struct RecordFacts {
  bool has_header = false;
  std::uint32_t instrument_id = 0;  // of the header
  std::optional<std::string_view> raw_symbol;
  std::optional<std::int64_t> time;   // record_time
  std::optional<LevelPrices> prices;  // level_prices
  friend bool operator==(const RecordFacts&, const RecordFacts&) = default;
};

// The facts of a record read by the json/ reader; the symbol's view points into `record`.
RecordFacts record_facts(const Record& record);

// One reader per body: it keeps its parser and buffers between lines, so a line costs no
// allocation. Not shared between threads.
class RecordReader {
 public:
  RecordReader();
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // The facts of one line, or record_from_json's message for it.
  std::expected<RecordFacts, std::string> read(std::string_view line);

  // How many lines went to the json/ reader.
  std::uint64_t handed_over() const { return handed_over_; }

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
  Record fallback_;  // the last record the json/ reader read; the facts may point into it
  std::uint64_t handed_over_ = 0;
};

}  // namespace kestrune
