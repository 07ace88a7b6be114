#include "databento/record_reader.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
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

bool json_white_space(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Compares a key with a literal of known length, which the compiler turns into a few integer
// compares instead of a call to memcmp: most keys met are ones the reader skips.
template <std::size_t N>
bool key_is(std::string_view key, const char (&name)[N]) {
  return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

// A known member met once; a second meeting sends the line to the json/ reader.
bool first_visit(bool& seen) {
  if (seen) return false;
  seen = true;
  return true;
}

// How a Scalar member reads the fast way. A bare 0 is handed over: simdjson reads "-0" as the
// integer 0, the json/ reader as -0.0.
enum class ScalarForm { null, value, hand_over };

ScalarForm scalar_form(dom::element value) {
  switch (value.type()) {
    case dom::element_type::NULL_VALUE:
      return ScalarForm::null;
    case dom::element_type::INT64:
      return value.get_int64().value_unsafe() == 0 ? ScalarForm::hand_over : ScalarForm::value;
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
    case dom::element_type::STRING:
      return ScalarForm::value;
    default:
      return ScalarForm::hand_over;
  }
}

// A Scalar member: absent or null leave `into` empty; false for a value to hand over.
bool read_scalar(dom::element value, std::optional<ScalarView>& into) {
  const ScalarForm form = scalar_form(value);
  if (form != ScalarForm::value) {
    into.reset();
    return form == ScalarForm::null;
  }
  switch (value.type()) {
    case dom::element_type::INT64:
      into = ScalarView{value.get_int64().value_unsafe()};
      break;
    case dom::element_type::UINT64:
      into = ScalarView{static_cast<double>(value.get_uint64().value_unsafe())};
      break;
    case dom::element_type::DOUBLE:
      into = ScalarView{value.get_double().value_unsafe()};
      break;
    default:
      into = ScalarView{value.get_string().value_unsafe()};
      break;
  }
  return true;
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

// A time member, kept as its element and read only when it is the one that counts.
struct TimeMember {
  dom::element value;
  bool present = false;  // and not null
};

// False for a value to hand over.
bool read_time(dom::element value, TimeMember& time) {
  const ScalarForm form = scalar_form(value);
  time = TimeMember{value, form == ScalarForm::value};
  return form != ScalarForm::hand_over;
}

bool read_header(dom::element value, RecordFacts& facts, TimeMember& ts_event) {
  if (value.type() == dom::element_type::NULL_VALUE) return true;
  dom::object object;
  if (value.get(object) != simdjson::SUCCESS) return false;
  bool seen_event = false;
  bool seen_id = false;
  for (const dom::key_value_pair member : object) {
    if (key_is(member.key, "ts_event")) {
      if (!first_visit(seen_event) || !read_time(member.value, ts_event)) return false;
    } else if (key_is(member.key, "instrument_id")) {
      if (!first_visit(seen_id) || !read_instrument_id(member.value, facts.instrument_id)) {
        return false;
      }
    }
  }
  facts.has_header = true;
  return seen_id;
}

// A level's price, NaN for none: prices are finite. A plain double keeps the hot path in
// registers.
constexpr double kNoPrice = std::numeric_limits<double>::quiet_NaN();

// A price member; false for a value to hand over. Texts, the service's form, go straight to
// their reading.
bool read_price(dom::element value, double& price) {
  if (value.type() == dom::element_type::STRING) {
    price = price_from_text(value.get_string().value_unsafe()).value_or(kNoPrice);
    return true;
  }
  std::optional<ScalarView> scalar;
  if (!read_scalar(value, scalar)) return false;
  price = price_from_scalar(scalar).value_or(kNoPrice);
  return true;
}

struct FirstLevel {
  double bid = kNoPrice;
  double ask = kNoPrice;
};

bool read_level(dom::element value, FirstLevel& level) {
  dom::object object;
  if (value.get(object) != simdjson::SUCCESS) return false;
  bool seen_bid = false;
  bool seen_ask = false;
  for (const dom::key_value_pair member : object) {
    if (key_is(member.key, "bid_px")) {
      if (!first_visit(seen_bid) || !read_price(member.value, level.bid)) return false;
    } else if (key_is(member.key, "ask_px")) {
      if (!first_visit(seen_ask) || !read_price(member.value, level.ask)) return false;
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

}  // namespace

struct RecordReader::Parser {
  // The instants of time values, the last text's kept: the records of one bar share their time.
  class Instants {
   public:
    // `time` holds a Scalar.
    void read(dom::element time, std::optional<std::int64_t>& into) {
      if (time.type() != dom::element_type::STRING) {
        std::optional<ScalarView> scalar;
        read_scalar(time, scalar);
        into = instant_from_scalar(*scalar);
        return;
      }
      const std::string_view text = time.get_string().value_unsafe();
      if (text != std::string_view(last_text_.data(), last_size_)) {
        if (text.size() > last_text_.size()) {
          into = instant_from_text(text);
          return;
        }
        std::memcpy(last_text_.data(), text.data(), text.size());
        last_size_ = text.size();
        last_ = instant_from_text(text);
      }
      into = last_;
    }

   private:
    std::array<char, 24> last_text_{};
    std::size_t last_size_ = 0;
    std::optional<std::int64_t> last_ = instant_from_text({});
  };

  dom::parser parser;
  Instants instants;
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

  bool read_fast(dom::element root, RecordFacts& facts) {
    dom::object object;
    if (root.get(object) != simdjson::SUCCESS) return false;
    bool seen_hd = false;
    bool seen_symbol = false;
    bool seen_recv = false;
    bool seen_levels = false;
    TimeMember ts_recv;
    TimeMember ts_event;
    std::optional<FirstLevel> first_level;
    for (const dom::key_value_pair member : object) {
      const std::string_view key = member.key;
      if (key_is(key, "hd")) {
        if (!first_visit(seen_hd) || !read_header(member.value, facts, ts_event)) return false;
      } else if (key_is(key, "raw_symbol")) {
        if (!first_visit(seen_symbol)) return false;
        if (member.value.type() == dom::element_type::STRING) {
          facts.raw_symbol = member.value.get_string().value_unsafe();
        } else if (member.value.type() != dom::element_type::NULL_VALUE) {
          return false;
        }
      } else if (key_is(key, "ts_recv")) {
        if (!first_visit(seen_recv) || !read_time(member.value, ts_recv)) return false;
      } else if (key_is(key, "levels")) {
        if (!first_visit(seen_levels) || !read_levels(member.value, first_level)) return false;
      }
    }
    if (ts_recv.present) {
      instants.read(ts_recv.value, facts.time);
    } else if (ts_event.present) {
      instants.read(ts_event.value, facts.time);
    }
    if (first_level && !std::isnan(first_level->bid) && !std::isnan(first_level->ask)) {
      facts.prices = LevelPrices{first_level->bid, first_level->ask};
    }
    return true;
  }

  // Hands on the documents of `block` that stand alone on their lines, each read the fast way;
  // answers where the lines the fast way could not take begin (kNone when it took them all).
  // A document stands alone when white space with a line feed parts it from the next one and
  // it holds no line feed itself.
  std::size_t read_documents(std::string_view block, FactsSink use) {
    dom::document_stream documents;
    // The block is one batch, so it is parsed on this thread.
    if (parser.parse_many(block.data(), block.size(), std::max(block.size(), kBatchCapacity))
            .get(documents) != simdjson::SUCCESS) {
      return 0;
    }
    std::size_t unsure = 0;  // where the first line not handed on begins
    std::size_t next = 0;    // where the next document must begin
    while (next < block.size() && json_white_space(block[next])) ++next;
    for (auto it = documents.begin(); it != documents.end(); ++it) {
      dom::element root;
      if ((*it).get(root) != simdjson::SUCCESS) return unsure;
      const std::size_t start = it.current_index();
      if (start != next || block[start] != '{') return unsure;
      const std::string_view source = it.source();
      if (std::memchr(source.data(), '\n', source.size()) != nullptr) return unsure;
      std::size_t after = start + source.size();
      std::size_t line_feed = kNone;
      for (; after < block.size() && json_white_space(block[after]); ++after) {
        if (block[after] == '\n' && line_feed == kNone) line_feed = after;
      }
      if (line_feed == kNone && after < block.size()) return unsure;
      RecordFacts facts;
      if (!read_fast(root, facts)) return unsure;
      use(facts);
      unsure = line_feed == kNone ? block.size() : line_feed + 1;
      next = after;
    }
    return next == block.size() ? kNone : unsure;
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

std::expected<void, std::string> RecordReader::read_lines(std::string_view block, FactsSink use) {
  if (block.empty()) return {};
  std::size_t from = parser_->read_documents(block, use);
  // The rest line by line: every line is followed by the rest of the block and its padding.
  while (from < block.size()) {
    const std::size_t feed = block.find('\n', from);
    std::size_t end = feed == std::string_view::npos ? block.size() : feed;
    const std::size_t next = end == block.size() ? end : end + 1;
    if (end > from && block[end - 1] == '\r') --end;
    auto facts = read_padded(block.substr(from, end - from));
    if (!facts) return std::unexpected(std::move(facts.error()));
    use(*facts);
    from = next;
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
