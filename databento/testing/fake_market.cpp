/*
 * Turns a generated synthetic market into the JSON lines a fake Databento service returns for the
 * definition and cbbo-1m schemas. The constructor generates the snapshots once and numbers each
 * distinct contract. It then walks the snapshots day by day through add_day, which writes each
 * quote stamped at its bar end and each of the day's contracts stamped 600 seconds after Eastern
 * midnight. lines serves a half-open time window by binary search over the stored lines, so both
 * stored vectors must stay in ts_recv order. The free functions build single lines and are shared
 * with tests that write records by hand.
 */
#include "databento/testing/fake_market.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "engine/civil_date.hpp"
#include "engine/synth.hpp"
#include "feed/eastern_time.hpp"

namespace kestrune {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::uint32_t kFirstInstrumentId = 1000;
constexpr std::int64_t kDefinitionsAfterMidnight = 600;  // seconds

// 24 characters hold any int64, which needs at most 20 with its sign, so to_chars cannot fail here
// and ptr marks the end of the digits.
void append_integer(std::string& out, std::int64_t n) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

void append_quoted_integer(std::string& out, std::int64_t n) {
  out += '"';
  append_integer(out, n);
  out += '"';
}

void append_header(std::string& out, std::int64_t ts_recv_ns, std::uint32_t instrument_id,
                   int rtype) {
  out += R"({"ts_recv":)";
  append_quoted_integer(out, ts_recv_ns);
  out += R"(,"hd":{"ts_event":)";
  // ts_event is set 1.25 ms (1'250'000 ns) before ts_recv.
  append_quoted_integer(out, ts_recv_ns - 1'250'000);
  out += R"(,"rtype":)";
  append_integer(out, rtype);
  out += R"(,"publisher_id":30,"instrument_id":)";
  append_integer(out, instrument_id);
  out += '}';
}

}  // namespace

// Rounds to the nearest unit, which absorbs binary error in the double: 12.5 gives 12500000000 and
// 0.1 gives 100000000.
std::int64_t price_units(double price) {
  return std::llround(price * 1e9);
}

// minute counts minutes after Eastern midnight, and the bar ends one minute later. Minute 570
// (09:30) ends at 09:31 Eastern, which is 14:31 UTC in January.
std::int64_t bar_end_ns(std::int32_t day, std::uint16_t minute) {
  return eastern_to_utc(std::int64_t{day} * 86400 + (std::int64_t{minute} + 1) * 60) *
         kNanosPerSecond;
}

std::string osi_symbol(std::string_view root, std::int32_t expiry, double strike,
                       OptionType right) {
  std::string symbol(root);
  // Roots shorter than six characters are padded with spaces; longer roots are kept whole, which
  // widens the symbol.
  if (symbol.size() < 6) symbol.append(6 - symbol.size(), ' ');
  const CivilDate date = civil_from_days(expiry);
  const auto two = [&](std::int64_t n) {
    symbol += static_cast<char>('0' + n / 10 % 10);
    symbol += static_cast<char>('0' + n % 10);
  };
  two(date.year % 100);
  two(date.month);
  two(date.day);
  symbol += right == OptionType::call ? 'C' : 'P';
  // Strike 4750 gives 4750000 thousandths, seven digits, padded with one zero to 04750000. A value
  // with more than eight digits is written whole.
  const std::int64_t thousandths = std::llround(strike * 1000);
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, thousandths).ptr;
  symbol.append(8 - std::min<std::ptrdiff_t>(8, end - digits), '0');
  symbol.append(digits, end);
  return symbol;
}

void append_definition_line(std::string& out, std::int64_t ts_recv_ns, std::uint32_t instrument_id,
                            std::string_view root, std::int32_t expiry, double strike,
                            OptionType right) {
  append_header(out, ts_recv_ns, instrument_id, 19);
  out += R"(,"raw_symbol":")";
  out += osi_symbol(root, expiry, strike, right);
  out += R"(","security_type":"OOF","instrument_class":")";
  out += right == OptionType::call ? 'C' : 'P';
  out += R"(","strike_price":)";
  append_quoted_integer(out, price_units(strike));
  out += R"(,"expiration":)";
  // Minute 959 ends at minute 960, so the expiration is 16:00 Eastern on the expiry day.
  append_quoted_integer(out, bar_end_ns(expiry, 959));
  out += R"(,"underlying":")";
  out += root;
  out += R"(","exchange":"OPRA","currency":"USD","min_price_increment":"50000000"})";
}

void append_cbbo_line(std::string& out, std::int64_t ts_recv_ns, std::uint32_t instrument_id,
                      std::int64_t bid_units, std::int64_t ask_units) {
  append_header(out, ts_recv_ns, instrument_id, 194);
  out += R"(,"side":"N","price":"9223372036854775807","size":0,"flags":0,"levels":[{"bid_px":)";
  append_quoted_integer(out, bid_units);
  out += R"(,"ask_px":)";
  append_quoted_integer(out, ask_units);
  out += R"(,"bid_sz":10,"ask_sz":12,"bid_pb":30,"ask_pb":30}]})";
}

FakeMarket::FakeMarket(std::string root, const SynthConfig& config)
    : root_(std::move(root)), config_(config), snapshots_(generate_synthetic_market(config)) {
  // The ordered set sorts contracts by expiry, then strike, then right. Ids from 1000 follow that
  // order, and a contract keeps the same id on every day.
  std::set<std::tuple<std::int32_t, double, OptionType>> contracts;
  for (const ChainSnapshot& snapshot : snapshots_) {
    for (const OptionQuote& q : snapshot.quotes) contracts.emplace(q.expiry, q.strike, q.right);
  }
  std::uint32_t next = kFirstInstrumentId;
  for (const auto& contract : contracts) ids_.emplace(contract, next++);
  // Splits the snapshots into runs of consecutive snapshots with the same day and hands each run
  // to add_day.
  for (std::size_t first = 0; first < snapshots_.size();) {
    std::size_t last = first;
    while (last < snapshots_.size() && snapshots_[last].day == snapshots_[first].day) ++last;
    add_day(first, last);
    first = last;
  }
}

std::uint32_t FakeMarket::instrument_id(std::int32_t expiry, double strike,
                                        OptionType right) const {
  // at throws std::out_of_range for a contract the market never quoted.
  return ids_.at({expiry, strike, right});
}

void FakeMarket::add_day(std::size_t first, std::size_t last) {
  const std::int32_t day = snapshots_[first].day;
  const std::int64_t defined_ns =
      (eastern_to_utc(std::int64_t{day} * 86400) + kDefinitionsAfterMidnight) * kNanosPerSecond;
  // Only contracts quoted on this day get a definition line, and all of them carry the same stamp.
  std::set<std::tuple<std::int32_t, double, OptionType>> listed;
  for (std::size_t i = first; i < last; ++i) {
    const ChainSnapshot& snapshot = snapshots_[i];
    const std::int64_t stamp = bar_end_ns(day, snapshot.minute);
    for (const OptionQuote& q : snapshot.quotes) {
      listed.emplace(q.expiry, q.strike, q.right);
      Stamped quote{stamp, {}};
      append_cbbo_line(quote.line, stamp, instrument_id(q.expiry, q.strike, q.right),
                       price_units(q.bid), price_units(q.ask));
      quotes_.push_back(std::move(quote));
    }
  }
  for (const auto& [expiry, strike, right] : listed) {
    Stamped definition{defined_ns, {}};
    append_definition_line(definition.line, defined_ns, instrument_id(expiry, strike, right), root_,
                           expiry, strike, right);
    definitions_.push_back(std::move(definition));
  }
}

std::string FakeMarket::lines(std::string_view schema, std::int64_t start, std::int64_t end) const {
  const std::vector<Stamped>* records = nullptr;
  if (schema == "definition") records = &definitions_;
  if (schema == "cbbo-1m") records = &quotes_;
  std::string text;
  if (!records) return text;
  const auto before = [](const Stamped& s, std::int64_t ns) { return s.ts_recv_ns < ns; };
  // Both searches need records sorted by ts_recv_ns. add_day appends lines in snapshot order, so
  // this holds only if the snapshots run forward in time. start and end are seconds, scaled here
  // to nanoseconds, and end is excluded.
  const auto from =
      std::lower_bound(records->begin(), records->end(), start * kNanosPerSecond, before);
  const auto to = std::lower_bound(from, records->end(), end * kNanosPerSecond, before);
  for (auto it = from; it != to; ++it) {
    text += it->line;
    text += '\n';
  }
  return text;
}

}  // namespace kestrune
