#include "databento/record_reader.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

namespace dom = simdjson::dom;

// Shallower than the json/ reader's limit, so that a line simdjson accepts is never one the
// json/ reader refuses for its depth.
constexpr std::size_t kMaxDepth = 64;
static_assert(kRecordLinePadding >= simdjson::SIMDJSON_PADDING);
constexpr std::size_t kInitialCapacity = 64 * 1024;
// The least capacity asked of a batch parse, so the parser is not grown batch after batch.
constexpr std::size_t kBatchCapacity = 1 << 20;
constexpr std::size_t kNone = std::string_view::npos;

// JSON's white space: what may stand between documents of a batch.
bool json_blank(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// A known member met once; a second meeting sends the line to the json/ reader.
bool first_visit(bool& seen) {
  if (seen) return false;
  seen = true;
  return true;
}

// A Scalar member: absent or null leave `into` empty; false for a value to hand over.
// A bare 0 is handed over too: simdjson reads "-0" as the integer 0, the json/ reader as -0.0.
bool read_scalar(dom::element value, std::optional<ScalarView>& into) {
  switch (value.type()) {
    case dom::element_type::NULL_VALUE:
      into.reset();
      return true;
    case dom::element_type::INT64: {
      const std::int64_t n = value.get_int64().value_unsafe();
      if (n == 0) return false;
      into = ScalarView{n};
      return true;
    }
    case dom::element_type::UINT64:
      into = ScalarView{static_cast<double>(value.get_uint64().value_unsafe())};
      return true;
    case dom::element_type::DOUBLE:
      into = ScalarView{value.get_double().value_unsafe()};
      return true;
    case dom::element_type::STRING:
      into = ScalarView{value.get_string().value_unsafe()};
      return true;
    default:
      return false;
  }
}

bool read_instrument_id(dom::element value, std::uint32_t& into) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (value.type() == dom::element_type::INT64) {
    const std::int64_t n = value.get_int64().value_unsafe();
    // 0 is handed over like a Scalar's: it may have been written "-0".
    if (n <= 0 || static_cast<std::uint64_t>(n) > kMax) return false;
    into = static_cast<std::uint32_t>(n);
    return true;
  }
  return false;
}

bool read_header(dom::element value, RecordFacts& facts, std::optional<ScalarView>& ts_event) {
  if (value.type() == dom::element_type::NULL_VALUE) return true;
  dom::object object;
  if (value.get(object) != simdjson::SUCCESS) return false;
  bool seen_event = false;
  bool seen_id = false;
  for (const dom::key_value_pair member : object) {
    if (member.key == "ts_event") {
      if (!first_visit(seen_event) || !read_scalar(member.value, ts_event)) return false;
    } else if (member.key == "instrument_id") {
      if (!first_visit(seen_id) || !read_instrument_id(member.value, facts.instrument_id)) {
        return false;
      }
    }
  }
  facts.has_header = true;
  return seen_id;
}

struct FirstLevel {
  std::optional<ScalarView> bid;
  std::optional<ScalarView> ask;
};

bool read_level(dom::element value, FirstLevel& level) {
  dom::object object;
  if (value.get(object) != simdjson::SUCCESS) return false;
  bool seen_bid = false;
  bool seen_ask = false;
  for (const dom::key_value_pair member : object) {
    if (member.key == "bid_px") {
      if (!first_visit(seen_bid) || !read_scalar(member.value, level.bid)) return false;
    } else if (member.key == "ask_px") {
      if (!first_visit(seen_ask) || !read_scalar(member.value, level.ask)) return false;
    }
  }
  return true;
}

// Every level must read, though only the first one counts.
bool read_levels(dom::element value, std::optional<FirstLevel>& first) {
  dom::array array;
  if (value.get(array) != simdjson::SUCCESS) return false;
  for (const dom::element element : array) {
    FirstLevel level;
    if (!read_level(element, level)) return false;
    if (!first) first = level;
  }
  return true;
}

bool read_fast(dom::element root, RecordFacts& facts) {
  dom::object object;
  if (root.get(object) != simdjson::SUCCESS) return false;
  bool seen_hd = false;
  bool seen_symbol = false;
  bool seen_recv = false;
  bool seen_levels = false;
  std::optional<ScalarView> ts_recv;
  std::optional<ScalarView> ts_event;
  std::optional<FirstLevel> first_level;
  for (const dom::key_value_pair member : object) {
    const std::string_view key = member.key;
    if (key == "hd") {
      if (!first_visit(seen_hd) || !read_header(member.value, facts, ts_event)) return false;
    } else if (key == "raw_symbol") {
      if (!first_visit(seen_symbol)) return false;
      if (member.value.type() == dom::element_type::STRING) {
        facts.raw_symbol = member.value.get_string().value_unsafe();
      } else if (member.value.type() != dom::element_type::NULL_VALUE) {
        return false;
      }
    } else if (key == "ts_recv") {
      if (!first_visit(seen_recv) || !read_scalar(member.value, ts_recv)) return false;
    } else if (key == "levels") {
      if (!first_visit(seen_levels) || !read_levels(member.value, first_level)) return false;
    }
  }
  if (ts_recv) {
    facts.time = instant_from_scalar(*ts_recv);
  } else if (ts_event) {
    facts.time = instant_from_scalar(*ts_event);
  }
  if (first_level) {
    const auto bid = price_from_scalar(first_level->bid);
    const auto ask = price_from_scalar(first_level->ask);
    if (bid && ask) facts.prices = LevelPrices{*bid, *ask};
  }
  return true;
}

}  // namespace

struct RecordReader::Parser {
  dom::parser parser;
  std::vector<char> padded;  // the line copied with the padding simdjson reads past its end

  Parser() {
    if (parser.allocate(kInitialCapacity, kMaxDepth) != simdjson::SUCCESS) throw std::bad_alloc();
  }

  std::optional<RecordFacts> read(std::string_view line) {
    const std::size_t needed = line.size() + simdjson::SIMDJSON_PADDING;
    if (padded.size() < needed) padded.resize(needed);
    std::memcpy(padded.data(), line.data(), line.size());
    return read_padded({padded.data(), line.size()});
  }

  std::optional<RecordFacts> read_padded(std::string_view line) {
    dom::element root;
    if (parser.parse(line.data(), line.size(), false).get(root) != simdjson::SUCCESS) {
      return std::nullopt;
    }
    RecordFacts facts;
    if (!read_fast(root, facts)) return std::nullopt;
    return facts;
  }

  // A document read, not yet handed on: it counts only once the next document is seen to start
  // on a later line (or nothing but white space follows it).
  struct Pending {
    std::size_t line_start = 0;
    RecordFacts facts;
    std::string symbol;  // the next document's parse overwrites the parser's strings
  };

  // Hands on the documents of `text` that stand alone on their lines, each read the fast way;
  // answers where the lines the fast way could not take begin (kNone when it took them all).
  // `line_ends` holds where each line's line feed stands.
  std::size_t read_documents(std::string_view text, std::span<const std::size_t> line_ends,
                             const std::function<void(const RecordFacts&)>& use) {
    dom::document_stream documents;
    if (parser.parse_many(text.data(), text.size(), std::max(text.size(), kBatchCapacity))
            .get(documents) != simdjson::SUCCESS) {
      return 0;
    }
    std::optional<Pending> pending;
    const auto hand_on = [&] {
      if (!pending) return;
      if (pending->facts.raw_symbol) pending->facts.raw_symbol = pending->symbol;
      use(pending->facts);
      pending.reset();
    };
    const auto unsure_from = [&] { return pending ? pending->line_start : 0; };
    std::size_t done = 0;  // bytes before this are handed on or pending
    std::size_t line = 0;  // the line `done` lies in
    for (auto it = documents.begin(); it != documents.end(); ++it) {
      dom::element root;
      if ((*it).get(root) != simdjson::SUCCESS) return unsure_from();
      const std::size_t start = it.current_index();
      if (!json_blank(text.substr(done, start - done))) return unsure_from();
      const std::size_t previous_line = line;
      while (line_ends[line] < start) ++line;
      if (pending && line == previous_line) return unsure_from();
      hand_on();
      const std::size_t line_start = line == 0 ? 0 : line_ends[line - 1] + 1;
      if (text[start] != '{') return line_start;
      const std::size_t end = start + it.source().size();
      if (end > line_ends[line]) return line_start;
      RecordFacts facts;
      if (!read_fast(root, facts)) return line_start;
      pending = Pending{line_start, facts, std::string(facts.raw_symbol.value_or(""))};
      done = end;
    }
    if (!json_blank(text.substr(done))) return unsure_from();
    hand_on();
    return kNone;
  }
};

RecordFacts record_facts(const Record& record) {
  RecordFacts facts;
  if (record.hd) {
    facts.has_header = true;
    facts.instrument_id = record.hd->instrument_id;
  }
  if (record.raw_symbol) facts.raw_symbol = *record.raw_symbol;
  facts.time = record_time(record);
  facts.prices = level_prices(record.levels);
  return facts;
}

RecordReader::RecordReader() : parser_(std::make_unique<Parser>()) {}

RecordReader::~RecordReader() = default;

std::expected<RecordFacts, std::string> RecordReader::read(std::string_view line) {
  if (auto facts = parser_->read(line)) return *facts;
  return read_slowly(line);
}

std::expected<RecordFacts, std::string> RecordReader::read_padded(std::string_view line) {
  if (auto facts = parser_->read_padded(line)) return *facts;
  return read_slowly(line);
}

void RecordReader::add_line(std::string_view line) {
  const std::size_t needed = batch_used_ + line.size() + 1 + simdjson::SIMDJSON_PADDING;
  if (batch_.size() < needed) batch_.resize(std::max(needed, 2 * batch_.size()));
  std::memcpy(batch_.data() + batch_used_, line.data(), line.size());
  batch_used_ += line.size();
  line_ends_.push_back(batch_used_);
  batch_[batch_used_++] = '\n';
}

std::expected<void, std::string> RecordReader::read_batch(
    const std::function<void(const RecordFacts&)>& use) {
  const std::string_view text(batch_.data(), batch_used_);
  batch_used_ = 0;
  if (text.empty()) return {};
  std::size_t from = parser_->read_documents(text, line_ends_, use);
  line_ends_.clear();
  // The rest line by line: every line is followed by the rest of the batch and its padding.
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    auto facts = read_padded(text.substr(from, end - from));
    if (!facts) return std::unexpected(std::move(facts.error()));
    use(*facts);
    from = end + 1;
  }
  return {};
}

std::expected<RecordFacts, std::string> RecordReader::read_slowly(std::string_view line) {
  ++handed_over_;
  auto record = record_from_json(line);
  if (!record) return std::unexpected(std::move(record.error()));
  fallback_ = std::move(*record);
  return record_facts(fallback_);
}

}  // namespace kestrune
