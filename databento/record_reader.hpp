#pragma once
// Reads the lines of a timeseries answer into what the fetcher uses of them. A simdjson parse
// takes the usual shape of a line; every line it does not plainly accept (a parse error, an
// unusual form, a repeated or mistyped known member, deep nesting, a huge integer) goes to the
// json/ reader, which is the authority on what a line is and on every refusal text.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "databento/record.hpp"
#include "databento/record_values.hpp"

namespace kestrune {

// How many readable bytes must follow a line handed to read_padded.
inline constexpr std::size_t kRecordLinePadding = 64;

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

// A view of something to call with each line's facts; what it views must outlive it.
class FactsSink {
 public:
  template <class Use>
  FactsSink(const Use& use)  // implicit, so that a lambda can be passed where a sink is asked
      : use_(&use), call_([](const void* use, const RecordFacts& facts) {
          (*static_cast<const Use*>(use))(facts);
        }) {}
  void operator()(const RecordFacts& facts) const { call_(use_, facts); }

 private:
  const void* use_;
  void (*call_)(const void*, const RecordFacts&);
};

// One reader per call: it keeps its parser and buffers between lines, so a line costs no
// allocation. Lines are read one at a time, or as a block of whole lines that one simdjson parse
// reads where they lie, which is much cheaper per line. Not shared between threads.
class RecordReader {
 public:
  RecordReader();
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // The facts of one line, or record_from_json's message for it.
  std::expected<RecordFacts, std::string> read(std::string_view line);
  // The same for a line followed by at least kRecordLinePadding readable bytes, parsed where
  // it lies.
  std::expected<RecordFacts, std::string> read_padded(std::string_view line);

  // Calls `use` with the facts of every line of `block` in order, the symbol's view living
  // until `use` returns; lines of white space only may be passed over. The block holds whole
  // lines, each ended by "\n" or "\r\n" but perhaps the last, and at least kRecordLinePadding
  // readable bytes follow it. The first line that is not a record ends the read with its
  // message.
  std::expected<void, std::string> read_lines(std::string_view block, FactsSink use);

  // How many lines went to the json/ reader.
  std::uint64_t handed_over() const { return handed_over_; }

 private:
  std::expected<RecordFacts, std::string> read_slowly(std::string_view line);

  struct Parser;
  std::unique_ptr<Parser> parser_;
  Record fallback_;  // the last record the json/ reader read; the facts may point into it
  std::uint64_t handed_over_ = 0;
};

}  // namespace kestrune
