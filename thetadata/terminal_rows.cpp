/*
 * Converts the Terminal's v2 numbers and v3 texts into day numbers, minutes of the day, option
 * rights, expirations and quote or price rows. Date texts go through date_number, which accepts
 * dashed or plain YYYYMMDD, and then day_from_yyyymmdd. Timestamps first try a fixed-position fast
 * path, then fall back to a trimmed search for 'T'. A DateMemo passed in by the caller lets the
 * rows of one page reuse the last date's day. Each failure becomes a parse error built by
 * bad_right, bad_expiration, bad_date or bad_timestamp, and it carries the value as it arrived.
 */
#include "thetadata/terminal_rows.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "engine/civil_date.hpp"
#include "engine/decimal_text.hpp"
#include "engine/integer_text.hpp"
#include "engine/saturating.hpp"
#include "engine/unicode_trim.hpp"
#include "json/write.hpp"

namespace kestrune {

namespace {

namespace dom = simdjson::dom;

constexpr double kMillisecondsPerMinute = 60000;
constexpr double kStrikeThousandths = 1000;
// Index 9, the date, is the highest position read from a v2 quote tick, so a tick needs ten
// fields.
constexpr std::size_t kTickFields = 10;

// With no dash the whole text must be one integer, so "20240119" passes as it is. With dashes the
// parts combine as year*10000+month*100+day, so "2024-1-19" also gives 20240119. The sum is built
// in 64 bits and is refused when it leaves the 32-bit range, for example with a very large year.
std::optional<std::int32_t> date_number(std::string_view text) {
  const std::size_t first = text.find('-');
  if (first == std::string_view::npos) return read_i32_text(text);
  const std::string_view rest = text.substr(first + 1);
  const std::size_t second = rest.find('-');
  if (second == std::string_view::npos) return std::nullopt;
  const auto year = read_i32_text(text.substr(0, first));
  const auto month = read_i32_text(rest.substr(0, second));
  const auto day = read_i32_text(rest.substr(second + 1));
  if (!year || !month || !day) return std::nullopt;
  const std::int64_t number = std::int64_t{*year} * 10000 + std::int64_t{*month} * 100 + *day;
  if (!std::in_range<std::int32_t>(number)) return std::nullopt;
  return static_cast<std::int32_t>(number);
}

std::optional<std::int32_t> date_from_text(std::string_view text) {
  // Trimming first means " 2024-01-19 " is accepted. The number must still pass
  // day_from_yyyymmdd's month and day limits.
  const auto number = date_number(trim_unicode_white_space(text));
  if (!number) return std::nullopt;
  return day_from_yyyymmdd(*number);
}

TerminalError bad_timestamp(std::string_view text) {
  std::string message = "bad timestamp ";
  message += text;
  return TerminalError::parse(std::move(message));
}

// The hours and minutes after the T: "09:30", "09:30:00.000". Each is a 16-bit number to the
// Terminal; the hour and minute limits refuse whatever wider values read.
std::optional<std::uint16_t> minute_of_day(std::string_view clock) {
  const std::size_t colon = clock.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view after = clock.substr(colon + 1);
  const auto hours = read_u32_text(clock.substr(0, colon));
  // For "09:30", after.find(':') is npos and substr keeps all of "30". For "09:30:00.000" it stops
  // at the second colon, so the seconds are never read.
  const auto minutes = read_u32_text(after.substr(0, after.find(':')));
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  // For example, 09:30 gives 9*60+30 = 570.
  return static_cast<std::uint16_t>(*hours * 60 + *minutes);
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Requires text[at] and text[at+1] to be ASCII digits, which usual_timestamp checks before every
// call.
int two_digits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// The layout the Terminal writes, "YYYY-MM-DDTHH:MM" and maybe ":SS.fff", read without the
// general path's searches. Answers none for anything else, which the general path then judges.
template <class DateOf>
std::optional<TerminalTime> usual_timestamp(std::string_view text, DateOf& date_of) {
  constexpr std::size_t kT = 10;
  // The layout fixes 'T' at 10 and ':' at 13, and anything after the minutes must begin with ':'
  // at 16. Leading white space shifts these positions and sends the text to the general path.
  if (text.size() < 16 || text[kT] != 'T' || text[13] != ':') return std::nullopt;
  if (text.size() > 16 && text[16] != ':') return std::nullopt;
  // Only digits and dashes may appear here. Where the dashes sit, and limits such as month 13, are
  // left to date_of.
  for (std::size_t i = 0; i < kT; ++i) {
    if (!is_digit(text[i]) && text[i] != '-') return std::nullopt;
  }
  if (!is_digit(text[11]) || !is_digit(text[12]) || !is_digit(text[14]) || !is_digit(text[15])) {
    return std::nullopt;
  }
  const int hours = two_digits(text, 11);
  const int minutes = two_digits(text, 14);
  if (hours > 23 || minutes > 59) return std::nullopt;
  const auto date = date_of(text.substr(0, kT));
  if (!date) return std::nullopt;
  return TerminalTime{*date, static_cast<std::uint16_t>(hours * 60 + minutes)};
}

template <class DateOf>
std::expected<TerminalTime, TerminalError> timestamp(std::string_view text, DateOf&& date_of) {
  // A fast-path miss falls through, and that includes a date that date_of refuses, so a bad date
  // is looked up a second time before the error. With a memo the second lookup is served from the
  // memo.
  if (const auto usual = usual_timestamp(text, date_of)) return *usual;
  const std::string_view trimmed = trim_unicode_white_space(text);
  const std::size_t t = trimmed.find('T');
  // The error text shows the untrimmed text as received.
  if (t == std::string_view::npos) return std::unexpected(bad_timestamp(text));
  const auto date = date_of(trimmed.substr(0, t));
  const auto minute = minute_of_day(trimmed.substr(t + 1));
  if (!date || !minute) return std::unexpected(bad_timestamp(text));
  return TerminalTime{*date, *minute};
}

std::expected<PriceRow, TerminalError> price_row(const PriceRecord& record,
                                                 const auto& parse_timestamp) {
  // The row is refused for lacking both values before its timestamp is read, so it reports this
  // error even when its timestamp is also bad.
  if (!record.price && !record.close) {
    return std::unexpected(TerminalError::parse("price row carries neither price nor close"));
  }
  const auto time = parse_timestamp(record.timestamp);
  if (!time) return std::unexpected(time.error());
  return PriceRow{time->date, time->minute, record.price ? *record.price : *record.close};
}

// The YYYYMMDD number of a v2 expiration entry.
std::optional<std::int32_t> v2_expiration_number(dom::element entry) {
  switch (entry.type()) {
    case dom::element_type::INT64: {
      // Only the low 32 bits of an integer are kept. 20241108 passes unchanged. UINT64, DOUBLE and
      // the other element types are refused.
      const auto low_bits = static_cast<std::uint32_t>(entry.get_int64().value_unsafe());
      return static_cast<std::int32_t>(low_bits);
    }
    case dom::element_type::STRING:
      return read_i32_text(trim_unicode_white_space(entry.get_string().value_unsafe()));
    default:
      return std::nullopt;
  }
}

// Declared ahead because the object writer, the array writer and this function call each other.
void write_compact(json::Writer& out, dom::element value);

void write_compact_object(json::Writer& out, dom::object object) {
  out.begin_object();
  for (dom::key_value_pair member : object) {
    out.key(member.key);
    write_compact(out, member.value);
  }
  out.end_object();
}

void write_compact_array(json::Writer& out, dom::array array) {
  out.begin_array();
  for (dom::element element : array) write_compact(out, element);
  out.end_array();
}

// Depth is bounded by the parser's own limit.
void write_compact(json::Writer& out, dom::element value) {
  // Writes the element back as compact JSON so a failure text shows it as it arrived. Each
  // simdjson element type maps onto one writer call, and arrays and objects recurse.
  switch (value.type()) {
    case dom::element_type::NULL_VALUE:
      return out.null();
    case dom::element_type::BOOL:
      return out.boolean(value.get_bool().value_unsafe());
    case dom::element_type::INT64:
      return out.integer(value.get_int64().value_unsafe());
    case dom::element_type::UINT64:
      return out.integer(value.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE:
      return out.number(value.get_double().value_unsafe());
    case dom::element_type::STRING:
      return out.string(value.get_string().value_unsafe());
    case dom::element_type::ARRAY:
      return write_compact_array(out, value.get_array().value_unsafe());
    case dom::element_type::OBJECT:
      return write_compact_object(out, value.get_object().value_unsafe());
  }
}

}  // namespace

std::optional<std::int32_t> day_from_yyyymmdd(std::int32_t yyyymmdd) {
  // For example, with 20240119: 202401 - 2024*100 gives month 1, and 20240119 - 20240100 gives day
  // 19. The year is yyyymmdd/10000 = 2024.
  const std::int32_t month = yyyymmdd / 100 - yyyymmdd / 10000 * 100;
  const std::int32_t day = yyyymmdd - yyyymmdd / 100 * 100;
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return static_cast<std::int32_t>(days_from_civil(
      yyyymmdd / 10000, static_cast<std::uint32_t>(month), static_cast<std::uint32_t>(day)));
}

std::uint16_t minute_from_ms_of_day(double milliseconds) {
  // For example, 34,200,000 ms is 570 minutes (09:30), and 90,000 ms is 1.5, which truncates to 1.
  const double minutes = milliseconds / kMillisecondsPerMinute;
  // Written as !(minutes > 0) so that NaN, which compares false, lands here along with zero and
  // negative values.
  if (!(minutes > 0)) return 0;
  if (minutes >= std::numeric_limits<std::uint16_t>::max()) {
    return std::numeric_limits<std::uint16_t>::max();
  }
  return static_cast<std::uint16_t>(minutes);
}

std::optional<OptionType> parse_right(std::string_view text) {
  const std::string_view trimmed = trim_unicode_white_space(text);
  // No accepted word is longer than four characters, so longer text is refused at once and the
  // rest always fits the four-byte buffer.
  if (trimmed.size() > 4) return std::nullopt;
  char lower[4];
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const char c = trimmed[i];
    // Only ASCII A to Z are lowered. Any other byte stays as it is and simply fails to match.
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view word(lower, trimmed.size());
  if (word == "call" || word == "c") return OptionType::call;
  if (word == "put" || word == "p") return OptionType::put;
  return std::nullopt;
}

std::optional<std::int32_t> parse_terminal_date(std::string_view text) {
  return date_from_text(text);
}

std::optional<std::int32_t> DateMemo::day(std::string_view text) {
  // A repeat of the last text returns the stored answer without parsing, including a stored
  // failure. Any other text replaces the entry. The comparison is by content, so an equal text at
  // another address still hits. filled_ makes the first call parse.
  if (!filled_ || text != text_) {
    text_ = text;
    day_ = date_from_text(text);
    filled_ = true;
  }
  return day_;
}

std::expected<TerminalTime, TerminalError> parse_terminal_timestamp(std::string_view text) {
  return timestamp(text, date_from_text);
}

std::expected<TerminalTime, TerminalError> parse_terminal_timestamp(std::string_view text,
                                                                    DateMemo& dates) {
  return timestamp(text, [&](std::string_view date) { return dates.day(date); });
}

std::expected<QuoteRow, TerminalError> quote_row_from_v3(std::string_view expiration, double strike,
                                                         std::string_view right,
                                                         std::string_view timestamp, double bid,
                                                         double ask) {
  // The memos are new on each call, so nothing carries over between calls. The result is the same
  // as converting the contract once and then the tick.
  DateMemo expirations;
  DateMemo dates;
  return quote_row_from_v3(v3_contract(expiration, strike, right, expirations), timestamp, bid, ask,
                           dates);
}

V3Contract v3_contract(std::string_view expiration, double strike, std::string_view right,
                       DateMemo& expirations) {
  // An expiration or right that fails is kept as an empty optional beside its text. It is reported
  // only when a tick is converted.
  return {expiration, expirations.day(expiration), strike, right, parse_right(right)};
}

std::expected<QuoteRow, TerminalError> quote_row_from_v3(const V3Contract& contract,
                                                         std::string_view timestamp, double bid,
                                                         double ask, DateMemo& dates) {
  // The timestamp is judged first. A tick with a bad timestamp reports that error even if its
  // contract also has a bad expiration or right.
  const auto time = parse_terminal_timestamp(timestamp, dates);
  if (!time) return std::unexpected(time.error());
  if (!contract.expiry) return std::unexpected(bad_expiration(contract.expiration));
  if (!contract.option_type) return std::unexpected(bad_right(contract.right));
  return QuoteRow{time->date, time->minute,     contract.strike,      bid,
                  ask,        *contract.expiry, *contract.option_type};
}

std::expected<V2Contract, TerminalError> v2_contract(const ContractId& contract) {
  // Only the low 32 bits are read as YYYYMMDD, but the failure text shows the whole value.
  const auto low_bits = static_cast<std::uint32_t>(contract.expiration);
  const auto expiry = day_from_yyyymmdd(static_cast<std::int32_t>(low_bits));
  if (!expiry) {
    std::string shown;
    shown += integer_text(contract.expiration);
    return std::unexpected(bad_expiration(shown));
  }
  const auto option_type = parse_right(contract.right);
  if (!option_type) return std::unexpected(bad_right(contract.right));
  // For example, 4500000 thousandths gives a strike of 4500.
  return V2Contract{*expiry, contract.strike / kStrikeThousandths, *option_type};
}

std::expected<QuoteRow, TerminalError> quote_row_from_v2_tick(const V2Contract& contract,
                                                              std::span<const double> tick) {
  // This check comes before any index, so tick[9] is always in range.
  if (tick.size() < kTickFields) {
    std::string message = "short quote tick of ";
    message += integer_text(tick.size());
    message += " fields";
    return std::unexpected(TerminalError::parse(std::move(message)));
  }
  // The date cell is a double. saturating_i32 turns it into a 32-bit integer before the YYYYMMDD
  // checks, and a failure shows the cell as sent.
  const auto date = day_from_yyyymmdd(saturating_i32(tick[9]));
  if (!date) return std::unexpected(bad_date(tick[9]));
  return QuoteRow{*date,
                  minute_from_ms_of_day(tick[0]),
                  contract.strike,
                  tick[3],
                  tick[7],
                  contract.expiry,
                  contract.option_type};
}

std::expected<PriceRow, TerminalError> price_row_from_v2(std::span<const double> row,
                                                         std::size_t date_column,
                                                         std::size_t price_column) {
  // Only the date column is checked against the size. The time always comes from column 0.
  if (row.size() <= date_column) {
    std::string message = "short price row of ";
    message += integer_text(row.size());
    message += " fields";
    return std::unexpected(TerminalError::parse(std::move(message)));
  }
  const auto date = day_from_yyyymmdd(saturating_i32(row[date_column]));
  if (!date) return std::unexpected(bad_date(row[date_column]));
  return PriceRow{*date, minute_from_ms_of_day(row[0]), row[price_column]};
}

std::expected<PriceRow, TerminalError> price_row_from_v3(const PriceRecord& record) {
  // Without a memo, each row parses its date afresh. The overload below reuses the caller's memo
  // across rows.
  return price_row(record, [](std::string_view text) { return parse_terminal_timestamp(text); });
}

std::expected<PriceRow, TerminalError> price_row_from_v3(const PriceRecord& record,
                                                         DateMemo& dates) {
  return price_row(record,
                   [&](std::string_view text) { return parse_terminal_timestamp(text, dates); });
}

std::expected<std::int32_t, TerminalError> expiration_from_v2_entry(dom::element entry) {
  // Falls through to the failure text when the entry is not a usable number, or when its YYYYMMDD
  // fails the month and day limits.
  if (const auto number = v2_expiration_number(entry)) {
    if (const auto day = day_from_yyyymmdd(*number)) return *day;
  }
  std::string shown;
  json::Writer writer(shown);
  // The whole entry is written back as compact JSON, so a string entry shows with its quotes.
  write_compact(writer, entry);
  return std::unexpected(bad_expiration(shown));
}

std::expected<std::int32_t, TerminalError> expiration_from_v3_record(const Expiration& record) {
  // Accepts the same dashed or plain texts as parse_terminal_date, white space included.
  const auto day = parse_terminal_date(record.expiration);
  if (!day) return std::unexpected(bad_expiration(record.expiration));
  return *day;
}

TerminalError bad_right(std::string_view text) {
  std::string message = "bad right ";
  message += text;
  return TerminalError::parse(std::move(message));
}

TerminalError bad_expiration(std::string_view shown) {
  std::string message = "bad expiration ";
  message += shown;
  return TerminalError::parse(std::move(message));
}

TerminalError bad_date(double cell) {
  return TerminalError::parse("bad date " + shortest_decimal_text(cell));
}

}  // namespace kestrune
