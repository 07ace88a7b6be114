/*
 * Tests the Terminal URL builders and the field texts they insert. The cases cover the local base
 * URL of each version and every request template with its exact query. They also cover
 * percent-encoding of symbols and the texts for dates, intervals and times of day. v2 queries
 * carry times and intervals as milliseconds, and v3 queries carry clock text and interval words
 * such as "5m".
 */
#include "thetadata/terminal_endpoints.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace kestrune {
namespace {

// Seven days after kJan19, matching max_dte 7 in the request below.
constexpr std::int32_t kJan19 = 19741;  // 2024-01-19
constexpr std::int32_t kJan26 = 19748;

// SPXW options on the SPX index for one week, in 5-minute bars over the 570-960 session.
ChainRequest spx_request() {
  ChainRequest request;
  request.option_root = "SPXW";
  request.underlying = {Underlying::Kind::index, "SPX"};
  request.start = kJan19;
  request.end = kJan26;
  request.interval_minutes = 5;
  request.max_dte = 7;
  request.session_start_minute = 570;
  request.session_end_minute = 960;
  return request;
}

TEST(TerminalEndpoints, Connections) {
  const TerminalConnection v2 = terminal_connection(TerminalVersion::v2);
  // The two versions use different local ports.
  EXPECT_EQ(v2.base_url, "http://127.0.0.1:25510");
  EXPECT_EQ(v2.version, TerminalVersion::v2);
  const TerminalConnection v3 = terminal_connection(TerminalVersion::v3);
  EXPECT_EQ(v3.base_url, "http://127.0.0.1:25503");
  EXPECT_EQ(v3.version, TerminalVersion::v3);
}

TEST(TerminalEndpoints, EveryTemplate) {
  const std::string base = "http://127.0.0.1:25503";
  ChainRequest stock = spx_request();
  stock.option_root = "aapl";
  stock.underlying = {Underlying::Kind::stock, "aapl"};
  stock.interval_minutes = 60;
  const ChainRequest spx = spx_request();
  using enum TerminalVersion;
  // Each builder uses the base it is passed, so the v2 cases here carry the v3 port. 570 minutes
  // gives 34200000 ms and 960 gives 57600000, and 5 minutes gives ivl=300000. The stock request
  // switches price_url to the ohlc endpoints with 60 minutes as 3600000 or "1h". day_quotes_url
  // takes no version and builds only the v3 form with expiration=*.
  const struct {
    std::string url;
    const char* expected;
  } cases[] = {
      {expiration_list_url(v2, base, "SPXW"),
       "http://127.0.0.1:25503/v2/list/expirations?root=SPXW"},
      {expiration_list_url(v3, base, "SPXW"),
       "http://127.0.0.1:25503/v3/option/list/expirations?symbol=SPXW&format=json"},
      {expiration_quotes_url(v2, base, spx, kJan26),
       "http://127.0.0.1:25503/v2/bulk_hist/option/quote?root=SPXW&exp=20240126&start_date="
       "20240119&end_date=20240126&ivl=300000&start_time=34200000&end_time=57600000"},
      {expiration_quotes_url(v3, base, spx, kJan26),
       "http://127.0.0.1:25503/v3/option/history/quote?symbol=SPXW&expiration=20240126&"
       "interval=5m&start_date=20240119&end_date=20240126&start_time=09:30:00.000&end_time="
       "16:00:00.000&format=json"},
      {day_quotes_url(base, spx, kJan19),
       "http://127.0.0.1:25503/v3/option/history/quote?symbol=SPXW&expiration=*&date=20240119&"
       "max_dte=7&interval=5m&start_time=09:30:00.000&end_time=16:00:00.000&format=json"},
      {price_url(v2, base, spx),
       "http://127.0.0.1:25503/v2/hist/index/price?root=SPX&start_date=20240119&end_date="
       "20240126&ivl=300000&start_time=34200000&end_time=57600000"},
      {price_url(v3, base, spx),
       "http://127.0.0.1:25503/v3/index/history/price?symbol=SPX&interval=5m&start_date="
       "20240119&end_date=20240126&start_time=09:30:00.000&end_time=16:00:00.000&format=json"},
      {price_url(v2, base, stock),
       "http://127.0.0.1:25503/v2/hist/stock/ohlc?root=aapl&start_date=20240119&end_date="
       "20240126&ivl=3600000&start_time=34200000&end_time=57600000"},
      {price_url(v3, base, stock),
       "http://127.0.0.1:25503/v3/stock/history/ohlc?symbol=aapl&interval=1h&start_date="
       "20240119&end_date=20240126&start_time=09:30:00.000&end_time=16:00:00.000&format=json"},
      {expiration_quotes_url(v3, base, stock, kJan19),
       "http://127.0.0.1:25503/v3/option/history/quote?symbol=aapl&expiration=20240119&"
       "interval=1h&start_date=20240119&end_date=20240126&start_time=09:30:00.000&end_time="
       "16:00:00.000&format=json"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.url, c.expected);
}

// Encoded, never changed in case: a symbol that holds "%" goes in with it encoded as well.
TEST(TerminalEndpoints, SymbolsArePercentEncodedInEveryTemplate) {
  ChainRequest request = spx_request();
  request.option_root = "sp&x w";
  request.underlying.symbol = "S%20P/\u00c4";
  const std::string base = "http://127.0.0.1:1";
  // The "&" becomes %26 and the space %20.
  const std::string root = "sp%26x%20w";
  // The "%" becomes %25, so "%20" travels as "%2520" and is not read as a space. "/" becomes %2F
  // and Ä its UTF-8 bytes %C3%84.
  const std::string symbol = "S%2520P%2F%C3%84";
  for (const TerminalVersion version : {TerminalVersion::v2, TerminalVersion::v3}) {
    const std::string key = version == TerminalVersion::v2 ? "root=" : "symbol=";
    EXPECT_TRUE(
        expiration_list_url(version, base, request.option_root)
            .ends_with("?" + key + root + (version == TerminalVersion::v3 ? "&format=json" : "")));
    EXPECT_NE(expiration_quotes_url(version, base, request, kJan19).find("?" + key + root + "&"),
              std::string::npos);
    // price_url encodes the underlying's symbol, and the other templates encode the option root.
    EXPECT_NE(price_url(version, base, request).find("?" + key + symbol + "&"), std::string::npos);
  }
  EXPECT_NE(day_quotes_url(base, request, kJan19).find("?symbol=" + root + "&"), std::string::npos);
}

TEST(TerminalEndpoints, FieldTexts) {
  // Years are not padded: year 1 gives "10101" and year 10000 gives nine digits. Even the int32
  // extremes yield a date, and a negative year keeps its minus sign.
  constexpr auto kMinDay = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMaxDay = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int64_t day;
    const char* text;
  } dates[] = {
      {kJan19, "20240119"},     {0, "19700101"},           {-1, "19691231"},
      {-719162, "10101"},       {2932896, "99991231"},     {2932897, "100000101"},
      {kMaxDay, "58815800711"}, {kMinDay, "-58776409377"},
  };
  for (const auto& c : dates) EXPECT_EQ(terminal_date_text(c.day), c.text) << c.day;

  const struct {
    std::uint16_t minutes;
    const char* text;
  } intervals[] = {{60, "1h"}, {30, "30m"}, {5, "5m"}, {1, "1m"}, {120, "120m"}, {0, "0m"}};
  // Only 60 becomes "1h": 120 stays "120m", and 0 is written "0m".
  for (const auto& c : intervals) EXPECT_EQ(v3_interval_text(c.minutes), c.text);

  const struct {
    std::uint16_t minute;
    const char* text;
  } times[] = {{570, "09:30:00.000"},
               {960, "16:00:00.000"},
               {0, "00:00:00.000"},
               {1500, "25:00:00.000"},
               {65535, "1092:15:00.000"}};
  // Minutes are not wrapped at midnight: 1500 is hour 25, and 65535 is 1092 hours and 15 minutes.
  for (const auto& c : times) EXPECT_EQ(v3_time_text(c.minute), c.text);
}

TEST(TerminalEndpoints, MillisecondsPassThirtyTwoBits) {
  ChainRequest request = spx_request();
  request.session_start_minute = 35792;
  request.session_end_minute = 65535;
  const std::string url = price_url(TerminalVersion::v2, "b", request);
  // 35792 x 60000 = 2147520000 is just past the signed 32-bit maximum of 2147483647, and 65535 x
  // 60000 = 3932100000.
  EXPECT_NE(url.find("&start_time=2147520000&end_time=3932100000"), std::string::npos) << url;
}

}  // namespace
}  // namespace kestrune
