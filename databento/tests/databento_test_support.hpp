/*
 * Each helper feeds a fetcher or request to the tests. small_market sizes the fake service's
 * market, and day_request asks for one day of one-minute bars on SPXW over SPX. fetcher_for points
 * a fetcher at a fake server with the test key, and utc turns civil date and time into the seconds
 * the calls take.
 */
#pragma once
// A fetcher against a fake Databento service, with its retry waits recorded instead of slept.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "databento/databento_fetcher.hpp"
#include "databento/testing/fake_databento_server.hpp"
#include "engine/civil_date.hpp"

namespace kestrune {

struct RecordedWaits {
  // Guards waits, since the sleeper may be called off the test's thread. Read waits only after the
  // call has returned.
  std::mutex lock;
  std::vector<std::chrono::milliseconds> waits;

  SleepFor sleeper() {
    // The lambda holds this, so the RecordedWaits must outlive every fetcher given its sleeper.
    return [this](std::chrono::milliseconds wait) {
      std::lock_guard guard(lock);
      waits.push_back(wait);
    };
  }
};

inline constexpr std::int32_t kJan2 = 19724;  // 2024-01-02, a Tuesday
inline constexpr std::int32_t kJul1 = 19905;  // 2024-07-01, a Monday

// A small market: one-minute bars, seven strikes, two expiries a day.
inline FakeDatabentoOptions small_market(std::int32_t start_date, std::uint64_t sessions = 2) {
  FakeDatabentoOptions options;
  options.market.start_date = start_date;
  // Defaults to two sessions. The status tests pass 1 so the fake has less to build.
  options.market.sessions = sessions;
  options.market.bar_minutes = 1;
  options.market.start_spot = 4750;
  options.market.strikes_each_side = 3;
  options.market.expiries_ahead = 2;
  options.market.rate = 0.05;
  options.market.dividend_yield = 0.01;
  return options;
}

inline ChainRequest day_request(std::int32_t day, std::string root = "SPXW") {
  ChainRequest request;
  request.option_root = std::move(root);
  request.underlying = {Underlying::Kind::index, "SPX"};
  // start equals end, so the window is one day. Minutes 570 and 960 are 09:30 and 16:00.
  request.start = day;
  request.end = day;
  request.interval_minutes = 1;
  request.max_dte = 3660;
  request.session_start_minute = 570;
  request.session_end_minute = 960;
  request.rate = 0.05;
  request.dividend_yield = 0.01;
  return request;
}

inline DatabentoFetcher fetcher_for(const FakeDatabentoServer& server, RecordedWaits& waits,
                                    std::string key = "db-test-key") {
  return DatabentoFetcher(std::move(key), server.base_url(), "OPRA.PILLAR", new_http_client(),
                          waits.sleeper());
}

// UTC seconds of a civil date and time.
inline std::int64_t utc(std::int32_t year, std::uint32_t month, std::uint32_t day, int hour,
                        int minute, int second = 0) {
  // For example, utc(2024, 1, 2, 14, 30) = 19724 * 86400 + 52200 = 1704205800.
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace kestrune
