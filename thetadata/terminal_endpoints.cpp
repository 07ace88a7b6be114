/*
 * Builds each Terminal URL by appending pieces to one string: the base URL, the path for the
 * version, the percent-encoded symbol, then the range parameters. v2 writes the interval and the
 * session times as milliseconds since midnight. v3 writes the interval as "1h" or "{n}m" and the
 * times as HH:MM:00.000. Both write dates as year × 10000 + month × 100 + day, built from a day
 * count through civil_from_days.
 */
#include "thetadata/terminal_endpoints.hpp"

#include "engine/civil_date.hpp"
#include "engine/integer_text.hpp"
#include "feed/query_value.hpp"

namespace kestrune {

namespace {

constexpr std::uint64_t kMillisecondsPerMinute = 60000;

void append_two_digits_at_least(std::string& out, std::uint32_t n) {
  // Only a single digit is padded: 5 gives "05", 12 gives "12", and 130 stays "130".
  if (n < 10) out += '0';
  out += integer_text(n);
}

void append_date(std::string& out, std::int64_t day) {
  const CivilDate date = civil_from_days(day);
  // Worked example: 2024-01-19 gives 2024 × 10000 + 1 × 100 + 19 = 20240119.
  out += integer_text(date.year * 10000 + date.month * 100 + date.day);
}

void append_milliseconds(std::string& out, std::uint16_t minutes) {
  // The uint64 constant makes the product uint64, so 570 minutes gives 34200000 with no int
  // overflow.
  out += integer_text(minutes * kMillisecondsPerMinute);
}

// start_date=…&end_date=…&ivl=…&start_time=…&end_time=… (milliseconds)
void append_v2_range(std::string& out, const ChainRequest& request) {
  out += "start_date=";
  append_date(out, request.start);
  out += "&end_date=";
  append_date(out, request.end);
  out += "&ivl=";
  // v2 takes the interval in milliseconds, so 5 minutes gives ivl=300000.
  append_milliseconds(out, request.interval_minutes);
  out += "&start_time=";
  append_milliseconds(out, request.session_start_minute);
  out += "&end_time=";
  append_milliseconds(out, request.session_end_minute);
}

// interval=…&start_date=…&end_date=…&start_time=…&end_time=…&format=json
void append_v3_range(std::string& out, const ChainRequest& request) {
  out += "interval=";
  out += v3_interval_text(request.interval_minutes);
  out += "&start_date=";
  append_date(out, request.start);
  out += "&end_date=";
  append_date(out, request.end);
  out += "&start_time=";
  out += v3_time_text(request.session_start_minute);
  out += "&end_time=";
  out += v3_time_text(request.session_end_minute);
  out += "&format=json";
}

std::string_view v2_price_path(Underlying::Kind kind) {
  return kind == Underlying::Kind::index ? "hist/index/price" : "hist/stock/ohlc";
}

std::string_view v3_price_path(Underlying::Kind kind) {
  return kind == Underlying::Kind::index ? "index/history/price" : "stock/history/ohlc";
}

}  // namespace

std::uint16_t terminal_port(TerminalVersion version) {
  return version == TerminalVersion::v2 ? kTerminalV2Port : kTerminalV3Port;
}

std::string terminal_base_url(std::uint16_t port) {
  // The base URL always points at the loopback address; only the port varies with the version.
  std::string url = "http://127.0.0.1:";
  url += integer_text(port);
  return url;
}

TerminalConnection terminal_connection(TerminalVersion version) {
  // Each call makes a new HTTP client. The connection is then shared read-only by the load's
  // threads.
  return {terminal_base_url(terminal_port(version)), new_http_client(), version};
}

std::string terminal_date_text(std::int64_t day) {
  std::string text;
  append_date(text, day);
  return text;
}

std::string v3_interval_text(std::uint16_t interval_minutes) {
  // Only exactly 60 becomes hours; 120 is written as "120m".
  if (interval_minutes == 60) return "1h";
  std::string text;
  text += integer_text(interval_minutes);
  text += 'm';
  return text;
}

std::string v3_time_text(std::uint16_t minute) {
  std::string text;
  // 570 minutes gives "09:30:00.000". 1500 gives "25:00:00.000", because the hours never wrap.
  append_two_digits_at_least(text, minute / 60);
  text += ':';
  append_two_digits_at_least(text, minute % 60);
  text += ":00.000";
  return text;
}

std::string expiration_list_url(TerminalVersion version, std::string_view base_url,
                                std::string_view option_root) {
  std::string url(base_url);
  if (version == TerminalVersion::v2) {
    url += "/v2/list/expirations?root=";
    append_query_value(url, option_root);
  } else {
    url += "/v3/option/list/expirations?symbol=";
    append_query_value(url, option_root);
    // The v3 list asks for JSON explicitly, while the v2 list query carries no format.
    url += "&format=json";
  }
  return url;
}

std::string expiration_quotes_url(TerminalVersion version, std::string_view base_url,
                                  const ChainRequest& request, std::int32_t expiration) {
  std::string url(base_url);
  if (version == TerminalVersion::v2) {
    url += "/v2/bulk_hist/option/quote?root=";
    append_query_value(url, request.option_root);
    url += "&exp=";
    // The expiration is written as the same eight-digit date as the range dates.
    append_date(url, expiration);
    url += '&';
    append_v2_range(url, request);
  } else {
    url += "/v3/option/history/quote?symbol=";
    append_query_value(url, request.option_root);
    url += "&expiration=";
    append_date(url, expiration);
    url += '&';
    append_v3_range(url, request);
  }
  return url;
}

std::string day_quotes_url(std::string_view base_url, const ChainRequest& request,
                           std::int32_t day) {
  std::string url(base_url);
  url += "/v3/option/history/quote?symbol=";
  append_query_value(url, request.option_root);
  // A wildcard expiration asks for every expiration quoted on that day, bounded by max_dte. This
  // path exists only in v3, so no version is taken.
  url += "&expiration=*&date=";
  append_date(url, day);
  url += "&max_dte=";
  url += integer_text(request.max_dte);
  url += "&interval=";
  url += v3_interval_text(request.interval_minutes);
  url += "&start_time=";
  url += v3_time_text(request.session_start_minute);
  url += "&end_time=";
  url += v3_time_text(request.session_end_minute);
  url += "&format=json";
  return url;
}

std::string price_url(TerminalVersion version, std::string_view base_url,
                      const ChainRequest& request) {
  std::string url(base_url);
  if (version == TerminalVersion::v2) {
    url += "/v2/";
    url += v2_price_path(request.underlying.kind);
    url += "?root=";
    append_query_value(url, request.underlying.symbol);
    url += '&';
    // Prices use the same range pieces as the quote URLs, so both cover the same dates, session
    // and interval.
    append_v2_range(url, request);
  } else {
    url += "/v3/";
    url += v3_price_path(request.underlying.kind);
    url += "?symbol=";
    append_query_value(url, request.underlying.symbol);
    url += '&';
    append_v3_range(url, request);
  }
  return url;
}

}  // namespace kestrune
