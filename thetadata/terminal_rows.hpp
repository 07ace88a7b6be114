#pragma once
// Turning the Terminal's dates, times, rights and prices into day numbers and rows. v2 sends
// dates as YYYYMMDD numbers and times as milliseconds of the day; v3 sends texts. Every
// conversion is pure; a failure is a parse error whose text carries the value as sent.

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "engine/chain.hpp"
#include "feed/snapshot_assembly.hpp"
#include "thetadata/terminal_error.hpp"
#include "thetadata/wire_records.hpp"

namespace kestrune {

// A Terminal clock time: the day and the minute as the timestamp reads, no zone conversion.
struct TerminalTime {
  std::int32_t date = 0;
  std::uint16_t minute = 0;
  friend bool operator==(const TerminalTime&, const TerminalTime&) = default;
};

// Month 1..12 and day 1..31 (not checked against the month: 20230231 is 2023-03-03).
std::optional<std::int32_t> day_from_yyyymmdd(std::int32_t yyyymmdd);
// Milliseconds / 60000, truncated and clamped to 0..65535; NaN gives 0.
std::uint16_t minute_from_ms_of_day(double milliseconds);
// "call"/"c" and "put"/"p" in any ASCII case, white space around allowed.
std::optional<OptionType> parse_right(std::string_view text);
// "2024-01-19", "2024-1-19" or "20240119", white space around allowed.
std::optional<std::int32_t> parse_terminal_date(std::string_view text);
// "2024-01-19T09:30:00.000" or "2024-01-19T09:30": seconds are not read.
std::expected<TerminalTime, TerminalError> parse_terminal_timestamp(std::string_view text);

// Remembers the last date text and its day: the timestamps of one page share a few dates.
// Holds a view of the text, so it lives no longer than the page.
class DateMemo {
 public:
  std::optional<std::int32_t> day(std::string_view text);

 private:
  std::string_view text_;
  std::optional<std::int32_t> day_;
  bool filled_ = false;
};

// parse_terminal_timestamp with the date through `dates`.
std::expected<TerminalTime, TerminalError> parse_terminal_timestamp(std::string_view text,
                                                                    DateMemo& dates);

// The timestamp, then the expiration, then the right; strike, bid and ask as they are.
std::expected<QuoteRow, TerminalError> quote_row_from_v3(std::string_view expiration, double strike,
                                                         std::string_view right,
                                                         std::string_view timestamp, double bid,
                                                         double ask);

// A v3 contract converted once for all of its ticks; the texts stay for the failure texts.
struct V3Contract {
  std::string_view expiration;
  std::optional<std::int32_t> expiry;
  double strike = 0;
  std::string_view right;
  std::optional<OptionType> option_type;
};
V3Contract v3_contract(std::string_view expiration, double strike, std::string_view right,
                       DateMemo& expirations);
// quote_row_from_v3 of one tick of a converted contract.
std::expected<QuoteRow, TerminalError> quote_row_from_v3(const V3Contract& contract,
                                                         std::string_view timestamp, double bid,
                                                         double ask, DateMemo& dates);

// A v2 bulk contract converted once for all of its ticks.
struct V2Contract {
  std::int32_t expiry = 0;
  double strike = 0;  // dollars
  OptionType option_type = OptionType::call;
};
// The expiration's low 32 bits as YYYYMMDD, the right, the strike in thousandths of a dollar.
std::expected<V2Contract, TerminalError> v2_contract(const ContractId& contract);
// A v2 bulk tick: positions 0 (ms of the day), 3 (bid), 7 (ask) and 9 (YYYYMMDD) of at least
// ten numbers.
std::expected<QuoteRow, TerminalError> quote_row_from_v2_tick(const V2Contract& contract,
                                                              std::span<const double> tick);
// `row` must hold the date column to convert; the price column lies before it.
std::expected<PriceRow, TerminalError> price_row_from_v2(std::span<const double> row,
                                                         std::size_t date_column,
                                                         std::size_t price_column);
// Its price, else its close.
std::expected<PriceRow, TerminalError> price_row_from_v3(const PriceRecord& record);
std::expected<PriceRow, TerminalError> price_row_from_v3(const PriceRecord& record,
                                                         DateMemo& dates);
// A YYYYMMDD integer (its low 32 bits) or a text holding one.
std::expected<std::int32_t, TerminalError> expiration_from_v2_entry(simdjson::dom::element entry);
std::expected<std::int32_t, TerminalError> expiration_from_v3_record(const Expiration& record);

// The failure texts, for the conversions of the page readers.
TerminalError bad_right(std::string_view text);
TerminalError bad_expiration(std::string_view shown);
TerminalError bad_date(double cell);

}  // namespace kestrune
