/*
 * Turns a query's decoded parameters into the typed query of each endpoint, or into the refusal
 * text. Each endpoint function builds a QueryReader over the names it accepts and reads every
 * parameter through it with a parser. It ends with finish, which returns the query when no problem
 * was seen and otherwise the first problem's text. Because only the first problem is kept, the
 * order of the checks and reads decides which message a bad query gets. The value_or defaults only
 * fill fields of a query that finish then discards.
 */
#include "thetadata/testing/fake_terminal_query.hpp"

#include <charconv>
#include <initializer_list>
#include <optional>
#include <set>
#include <string_view>

#include "engine/civil_date.hpp"

namespace kestrune::testing {
namespace {

constexpr std::uint64_t kMsPerMinute = 60'000;

// Takes the endpoint's parameters one by one; the first problem is kept.
class QueryReader {
 public:
  // Unknown and repeated names are refused before any value is read, so they outrank missing or
  // malformed parameters. The multimap visits names in sorted order, and a repeated name fails on
  // each of its entries.
  QueryReader(const QueryParams& query, std::initializer_list<std::string_view> names)
      : query_(query), names_(names.begin(), names.end()) {
    for (const auto& [name, value] : query_) {
      if (!names_.contains(name)) fail("unknown parameter " + name);
      if (query_.count(name) > 1) fail("parameter " + name + " given twice");
    }
  }

  // A missing parameter records its error and yields an empty string. The calling read or require
  // still runs, but its own failure is not reported.
  std::string text(std::string_view name) {
    const auto found = query_.find(std::string(name));
    if (found == query_.end()) {
      fail("missing parameter " + std::string(name));
      return {};
    }
    return found->second;
  }

  template <class Read>
  auto read(std::string_view name, Read read_value) -> decltype(read_value(std::string_view{})) {
    const std::string value = text(name);
    auto read = read_value(value);
    if (!read && !error_) fail("bad " + std::string(name) + " " + value);
    return read;
  }

  void require(std::string_view name, std::string_view expected) {
    const std::string value = text(name);
    if (!error_ && value != expected) {
      fail("bad " + std::string(name) + " " + value);
    }
  }

  const std::optional<std::string>& error() const { return error_; }

 private:
  void fail(std::string text) {
    if (!error_) error_ = std::move(text);
  }

  const QueryParams& query_;
  std::set<std::string, std::less<>> names_;
  std::optional<std::string> error_;
};

// The whole text must be digits. from_chars rejects a sign or space, a trailing character leaves
// end short, and a value beyond 64 bits reports an error; empty text is refused explicitly.
std::optional<std::uint64_t> read_unsigned(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// YYYYMMDD with a real month and a day from 1 to 31.
std::optional<std::int64_t> read_date(std::string_view text) {
  const auto number = read_unsigned(text);
  // Length is checked after parsing, so exactly eight digits are required, and leading zeros count
  // toward them. The month is the fifth and sixth digits and the day is the last two.
  if (text.size() != 8 || !number) return std::nullopt;
  const auto month = static_cast<std::uint32_t>(*number / 100 % 100);
  const auto day = static_cast<std::uint32_t>(*number % 100);
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return days_from_civil(static_cast<std::int32_t>(*number / 10000), month, day);
}

// "5m", or "1h" for an hour.
std::optional<std::uint32_t> read_v3_interval(std::string_view text) {
  // Only "1h" names hours, and "60m" reads the same. Other hour counts are refused because they do
  // not end in m.
  if (text == "1h") return 60;
  if (!text.ends_with('m')) return std::nullopt;
  const auto minutes = read_unsigned(text.substr(0, text.size() - 1));
  // Zero and anything over a day's 1440 minutes are refused. "m" alone leaves empty text, which
  // read_unsigned refuses.
  if (!minutes || *minutes == 0 || *minutes > 1440) return std::nullopt;
  return static_cast<std::uint32_t>(*minutes);
}

// "HH:MM:00.000"; hours may pass 23 as the client writes them unchecked.
std::optional<std::uint32_t> read_v3_time(std::string_view text) {
  // The text must be exactly twelve characters, with ':' third and ":00.000" at the end.
  // "09:30:00.000" gives 9 × 60 + 30 = 570.
  if (text.size() != 12 || text.substr(2, 1) != ":" || text.substr(5) != ":00.000") {
    return std::nullopt;
  }
  const auto hours = read_unsigned(text.substr(0, 2));
  const auto minutes = read_unsigned(text.substr(3, 2));
  if (!hours || !minutes || *minutes > 59) return std::nullopt;
  return static_cast<std::uint32_t>(*hours * 60 + *minutes);
}

// Milliseconds of a whole minute.
std::optional<std::uint32_t> read_v2_minutes(std::string_view text) {
  const auto ms = read_unsigned(text);
  // The value must be a whole number of minutes: 34200000 gives 570, while 34200001 is refused.
  // The bound keeps the cast to 32 bits exact.
  if (!ms || *ms % kMsPerMinute != 0 || *ms / kMsPerMinute > 0xFFFF'FFFF) return std::nullopt;
  return static_cast<std::uint32_t>(*ms / kMsPerMinute);
}

std::optional<std::uint32_t> read_v2_interval(std::string_view text) {
  const auto minutes = read_v2_minutes(text);
  // Only the interval refuses zero; start and end times may be midnight.
  if (!minutes || *minutes == 0) return std::nullopt;
  return minutes;
}

template <class Query>
std::expected<Query, std::string> finish(const QueryReader& reader, Query query) {
  if (reader.error()) return std::unexpected(*reader.error());
  return query;
}

// start_date, end_date and the session in the version's forms; the interval's name differs.
BarWindow v3_range(QueryReader& reader) {
  // Reads go interval, then dates, then times; that order decides which bad value is reported
  // first.
  BarWindow window;
  window.interval = reader.read("interval", read_v3_interval).value_or(1);
  window.first_day = reader.read("start_date", read_date).value_or(0);
  window.last_day = reader.read("end_date", read_date).value_or(0);
  window.start_minute = reader.read("start_time", read_v3_time).value_or(0);
  window.end_minute = reader.read("end_time", read_v3_time).value_or(0);
  return window;
}

BarWindow v2_range(QueryReader& reader) {
  BarWindow window;
  // Unlike v3_range, v2 reads the dates before ivl.
  window.first_day = reader.read("start_date", read_date).value_or(0);
  window.last_day = reader.read("end_date", read_date).value_or(0);
  window.interval = reader.read("ivl", read_v2_interval).value_or(1);
  window.start_minute = reader.read("start_time", read_v2_minutes).value_or(0);
  window.end_minute = reader.read("end_time", read_v2_minutes).value_or(0);
  return window;
}

}  // namespace

std::expected<ExpirationListQuery, std::string> v3_expiration_list_query(const QueryParams& query) {
  QueryReader reader(query, {"symbol", "format"});
  ExpirationListQuery read{reader.text("symbol")};
  reader.require("format", "json");
  return finish(reader, std::move(read));
}

bool is_v3_day_quotes_query(const QueryParams& query) {
  // Only the exact value "*" picks the day form. Any other expiration goes to the expiration form,
  // where read_date judges it; no other parameter is checked here.
  const auto expiration = query.find("expiration");
  return expiration != query.end() && expiration->second == "*";
}

std::expected<DayQuotesQuery, std::string> v3_day_quotes_query(const QueryParams& query) {
  QueryReader reader(query, {"symbol", "expiration", "date", "max_dte", "interval", "start_time",
                             "end_time", "format"});
  DayQuotesQuery read;
  read.root = reader.text("symbol");
  reader.require("expiration", "*");
  read.window.first_day = reader.read("date", read_date).value_or(0);
  // The window covers only the one day named by date.
  read.window.last_day = read.window.first_day;
  // max_dte counts days past that date. A value of 0 keeps only contracts whose expiry is no later
  // than the date itself.
  read.max_dte = reader.read("max_dte", read_unsigned).value_or(0);
  read.window.interval = reader.read("interval", read_v3_interval).value_or(1);
  read.window.start_minute = reader.read("start_time", read_v3_time).value_or(0);
  read.window.end_minute = reader.read("end_time", read_v3_time).value_or(0);
  reader.require("format", "json");
  return finish(reader, std::move(read));
}

std::expected<ExpirationQuotesQuery, std::string> v3_expiration_quotes_query(
    const QueryParams& query) {
  QueryReader reader(query, {"symbol", "expiration", "interval", "start_date", "end_date",
                             "start_time", "end_time", "format"});
  ExpirationQuotesQuery read;
  read.root = reader.text("symbol");
  // The expiration arrives as YYYYMMDD and is stored as a day number, the form that
  // expiration_contracts compares quote expiries against.
  read.expiration = reader.read("expiration", read_date).value_or(0);
  read.window = v3_range(reader);
  reader.require("format", "json");
  return finish(reader, std::move(read));
}

std::expected<PriceQuery, std::string> v3_price_query(const QueryParams& query) {
  QueryReader reader(
      query, {"symbol", "interval", "start_date", "end_date", "start_time", "end_time", "format"});
  PriceQuery read;
  read.symbol = reader.text("symbol");
  read.window = v3_range(reader);
  reader.require("format", "json");
  return finish(reader, std::move(read));
}

std::expected<ExpirationListQuery, std::string> v2_expiration_list_query(const QueryParams& query) {
  // v2 takes no format parameter, so sending one is refused as unknown.
  QueryReader reader(query, {"root"});
  ExpirationListQuery read{reader.text("root")};
  return finish(reader, std::move(read));
}

std::expected<ExpirationQuotesQuery, std::string> v2_expiration_quotes_query(
    const QueryParams& query) {
  QueryReader reader(query,
                     {"root", "exp", "start_date", "end_date", "ivl", "start_time", "end_time"});
  ExpirationQuotesQuery read;
  read.root = reader.text("root");
  read.expiration = reader.read("exp", read_date).value_or(0);
  read.window = v2_range(reader);
  return finish(reader, std::move(read));
}

std::expected<PriceQuery, std::string> v2_price_query(const QueryParams& query) {
  QueryReader reader(query, {"root", "start_date", "end_date", "ivl", "start_time", "end_time"});
  PriceQuery read;
  // v2 names the underlying root, which fills the same symbol field v3 uses.
  read.symbol = reader.text("root");
  read.window = v2_range(reader);
  return finish(reader, std::move(read));
}

}  // namespace kestrune::testing
