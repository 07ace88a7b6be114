#include "databento/day_records.hpp"

#include <algorithm>
#include <bit>
#include <optional>
#include <unordered_map>
#include <utility>

#include "databento/contract_places.hpp"
#include "databento/option_symbol.hpp"
#include "feed/eastern_time.hpp"

namespace kestrune {
namespace {

static_assert(kBodyLinePadding >= kRecordLinePadding, "lines are parsed where the body keeps them");

constexpr std::int64_t kMinutesPerDay = 1440;

// Reads a body to its end, handing each line's facts to `use`. A line that fails to arrive
// counts only after the lines before it, as when every line is read on its own.
std::expected<void, DatabentoError> read_records(BodyReader& body, RecordReader& reader,
                                                 FactsSink use) {
  for (;;) {
    auto lines = read_body_lines(body);
    if (!lines) {
      return std::unexpected(DatabentoError::unreachable(std::move(lines.error().url),
                                                         std::move(lines.error().cause)));
    }
    if (!*lines) return {};
    if (auto read = reader.read_lines(**lines, use); !read) {
      return std::unexpected(DatabentoError::parse(std::move(read.error())));
    }
  }
}

// Where a record's time puts it: its bar's minute of `day` when that minute lies in the
// session and on the request's grid, else none. The time ends the bar: 09:31:00 belongs to the
// bar of 09:30. Records of one bar share their time, so the last answer is kept.
class SessionMinute {
 public:
  SessionMinute(std::int64_t day, const ChainRequest& request) : day_(day), request_(request) {}

  std::optional<std::int64_t> operator()(std::int64_t time) {
    if (time != last_time_ || !known_) {
      last_ = minute_of(time);
      last_time_ = time;
      known_ = true;
    }
    return last_;
  }

 private:
  std::optional<std::int64_t> minute_of(std::int64_t time) const {
    const EasternMinute local = utc_to_eastern(time);
    const std::int64_t bar = local.day * kMinutesPerDay + local.minute - 1;
    const std::int64_t minute = (bar % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
    if ((bar - minute) / kMinutesPerDay != day_) return std::nullopt;
    const std::int64_t first = request_.session_start_minute;
    if (minute < first || minute > request_.session_end_minute) return std::nullopt;
    if ((minute - first) % request_.interval_minutes != 0) return std::nullopt;
    return minute;
  }

  std::int64_t day_;
  const ChainRequest& request_;
  bool known_ = false;
  std::int64_t last_time_ = 0;
  std::optional<std::int64_t> last_;
};

DayContracts number_contracts(const std::unordered_map<std::uint32_t, OptionSymbol>& symbols) {
  DayContracts contracts;
  contracts.keys.reserve(symbols.size());
  for (const auto& [id, symbol] : symbols) contracts.keys.push_back({symbol.expiry, symbol.strike});
  std::sort(contracts.keys.begin(), contracts.keys.end());
  contracts.keys.erase(std::unique(contracts.keys.begin(), contracts.keys.end()),
                       contracts.keys.end());
  contracts.by_id = InstrumentTable(symbols.size());
  for (const auto& [id, symbol] : symbols) {
    const ContractKey key{symbol.expiry, symbol.strike};
    const auto place = std::lower_bound(contracts.keys.begin(), contracts.keys.end(), key);
    contracts.by_id.add(
        id,
        DayInstrument{static_cast<std::uint32_t>(place - contracts.keys.begin()), symbol.right});
  }
  return contracts;
}

}  // namespace

InstrumentTable::InstrumentTable(std::size_t count) {
  const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, 2 * count));
  slots_.resize(capacity);
  bits_ = static_cast<unsigned>(std::countr_zero(capacity));
}

std::size_t InstrumentTable::slot_of(std::uint32_t id) const {
  // Instrument ids are often dense, and quotes often come in id order: an id's low bits place
  // it, so neighbours share cache lines, and the bits above them, spread by Fibonacci hashing,
  // move it, so that ids a table size apart do not collide.
  const std::uint64_t high = bits_ < 32 ? id >> bits_ : 0;
  const std::uint64_t spread = (high * 0x9E3779B97F4A7C15ull) >> (64 - bits_);
  return static_cast<std::size_t>((id + spread) & (slots_.size() - 1));
}

void InstrumentTable::add(std::uint32_t id, DayInstrument instrument) {
  std::size_t at = slot_of(id);
  while (slots_[at].used) at = (at + 1) & (slots_.size() - 1);
  slots_[at] = Slot{id, true, instrument};
  ++size_;
}

const DayInstrument* InstrumentTable::find(std::uint32_t id) const {
  if (slots_.empty()) return nullptr;
  for (std::size_t at = slot_of(id);; at = (at + 1) & (slots_.size() - 1)) {
    const Slot& slot = slots_[at];
    if (!slot.used) return nullptr;
    if (slot.id == id) return &slot.instrument;
  }
}

std::expected<DayContracts, DatabentoError> read_day_contracts(BodyReader& definitions,
                                                               const ChainRequest& request,
                                                               std::int64_t day,
                                                               RecordReader& reader) {
  const std::int64_t last_expiry = day + request.max_dte;
  std::unordered_map<std::uint32_t, OptionSymbol> symbols;
  const auto use = [&](const RecordFacts& facts) {
    if (!facts.has_header || !facts.raw_symbol) return;
    const auto symbol = parse_option_symbol(*facts.raw_symbol);
    if (!symbol || symbol->root != request.option_root) return;
    if (symbol->expiry < day || symbol->expiry > last_expiry) return;
    // The root's view points into the line, which the next read replaces.
    OptionSymbol kept = *symbol;
    kept.root = {};
    symbols.insert_or_assign(facts.instrument_id, kept);
  };
  if (auto read = read_records(definitions, reader, use); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return number_contracts(symbols);
}

std::expected<void, DatabentoError> read_day_quotes(BodyReader& quotes, const ChainRequest& request,
                                                    std::int64_t day, const DayContracts& contracts,
                                                    FetchRows& rows) {
  const auto date = static_cast<std::int32_t>(day);
  for (auto& minute : rows.minutes) minute = {};
  std::size_t largest_minute = 0;
  SessionMinute session_minute(day, request);
  const auto use = [&](const RecordFacts& facts) {
    if (!facts.has_header || !facts.time || !facts.prices || !(facts.prices->ask > 0)) return;
    const DayInstrument* instrument = contracts.by_id.find(facts.instrument_id);
    if (!instrument) return;
    const auto minute = session_minute(*facts.time);
    if (!minute) return;
    auto& bucket = rows.minutes[static_cast<std::size_t>(*minute)];
    // Minutes carry much the same number of quotes: size for the largest one yet.
    if (bucket.empty()) bucket.reserve(largest_minute);
    const ContractKey& contract = contracts.keys[instrument->contract];
    // Prices are finite: a bid not above 0 is the assembly's 0.
    const double bid = facts.prices->bid > 0 ? facts.prices->bid : 0.0;
    bucket.push_back({contract.strike, bid, facts.prices->ask, contract.expiry, instrument->right});
    largest_minute = std::max(largest_minute, bucket.size());
  };
  if (auto read = read_records(quotes, rows.reader, use); !read) {
    return std::unexpected(std::move(read.error()));
  }
  const ContractPlaces places(contracts.keys);
  std::vector<std::uint32_t> contract_of;
  for (std::size_t minute = 0; minute < rows.minutes.size(); ++minute) {
    auto& bucket = rows.minutes[minute];
    if (bucket.empty()) continue;
    contract_of.clear();
    for (const OptionQuote& quote : bucket) {
      contract_of.push_back(places.find(quote.expiry, quote.strike));
    }
    const auto price =
        minute_parity_price(date, static_cast<std::uint16_t>(minute), contracts.keys, bucket,
                            contract_of, request.rate, request.dividend_yield);
    if (price) {
      rows.snapshots.push_back({std::move(bucket), date, static_cast<std::uint16_t>(minute), *price,
                                request.rate, request.dividend_yield});
    }
    bucket = {};
  }
  return {};
}

}  // namespace kestrune
