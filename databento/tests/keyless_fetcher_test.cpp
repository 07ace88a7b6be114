/*
 * Tests KeylessFetcher, used when no API key is saved. Every fetch or check of missing days is
 * refused with a request error that counts the days not in the cache. It still reports the request
 * it would serve, how many days it runs at once and the vendor its data comes from.
 */
#include "databento/keyless_fetcher.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// A window of 15-minute bars with expiries up to 7 days out, which served_request is expected to
// widen.
ChainRequest window(std::int32_t start, std::int32_t end) {
  ChainRequest request;
  request.option_root = "SPXW";
  request.underlying = {Underlying::Kind::index, "SPX"};
  request.start = start;
  request.end = end;
  request.interval_minutes = 15;
  request.max_dte = 7;
  request.session_start_minute = 570;
  request.session_end_minute = 960;
  request.rate = 0.05;
  request.dividend_yield = 0.01;
  return request;
}

// The refusal names the count with its own unit word, built by the caller from each case's text.
std::string refusal(const char* count) {
  return std::string("no Databento API key is saved on this machine, and ") + count +
         " of this window are not in the cache";
}

// Counts use "day" only for 1. fetch counts end - start + 1 days, with 0 when end is before start.
// The count does not overflow: INT32_MIN to INT32_MAX gives 4294967296.
TEST(DatabentoKeyless, RefusesCountingTheDays) {
  const KeylessFetcher fetcher;
  const struct {
    std::uint64_t missing;
    const char* text;
  } missing[] = {
      {0, "0 days"}, {1, "1 day"}, {2, "2 days"}, {UINT64_MAX, "18446744073709551615 days"}};
  for (const auto& c : missing) {
    EXPECT_EQ(fetcher.check_missing_days(c.missing), DatabentoError::request(refusal(c.text)));
  }
  const struct {
    std::int32_t start;
    std::int32_t end;
    const char* text;
  } windows[] = {
      {19724, 19724, "1 day"},
      {19724, 19726, "3 days"},
      {19724, 19723, "0 days"},
      {INT32_MIN, INT32_MAX, "4294967296 days"},
  };
  for (const auto& c : windows) {
    EXPECT_EQ(fetcher.fetch(window(c.start, c.end)).error(),
              DatabentoError::request(refusal(c.text)));
  }
}

// The served request widens to one-minute bars and max_dte 3660, keeps the window's other fields,
// and is fetched one day at a time from databento.
TEST(DatabentoKeyless, ServesOneMinuteBarsOfEveryExpiry) {
  const KeylessFetcher fetcher;
  ChainRequest served = window(19724, 19730);
  served.interval_minutes = 1;
  served.max_dte = 3660;
  EXPECT_EQ(fetcher.served_request(window(19724, 19730)), served);
  EXPECT_EQ(fetcher.parallel_days(served), 1u);
  EXPECT_EQ(fetcher.pulled_from(), Source{.vendor = Source::Vendor::databento});
}

}  // namespace
}  // namespace kestrune
