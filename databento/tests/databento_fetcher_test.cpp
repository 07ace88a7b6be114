/*
 * Tests DatabentoFetcher against the fake server. Whole generated days are fetched over the wire
 * and compared with the market that produced them. Hand-written record streams probe which lines
 * are kept and how minutes are assembled, and further tests cover failures and request checks.
 * Helpers rebuild the expected day from FakeMarket, choose the put-call pair the spot is expected
 * from, and list the time windows the fetcher asked for. Scripted answers stand in for the
 * generated market in the small cases, and tests read the service's recorded requests to check
 * what the fetcher sent.
 */
#include "databento/databento_fetcher.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "databento/testing/fake_market.hpp"
#include "databento/tests/databento_test_support.hpp"

namespace kestrune {
namespace {

constexpr std::int64_t kNanos = 1'000'000'000;

// Keeps the market's snapshots of one day in their generated order, which is the order fetch is
// expected to return.
std::vector<ChainSnapshot> generated_day(const FakeMarket& market, std::int32_t day) {
  std::vector<ChainSnapshot> snapshots;
  for (const ChainSnapshot& s : market.snapshots()) {
    if (s.day == day) snapshots.push_back(s);
  }
  return snapshots;
}

// The generated quotes the parity price is taken from: at the earliest expiry, the strike with
// the smallest |C - P| of the mids, the lowest on ties.
std::pair<const OptionQuote*, const OptionQuote*> parity_pair(const ChainSnapshot& snapshot) {
  // Only the earliest expiry in the snapshot is searched.
  std::int32_t earliest = INT32_MAX;
  for (const OptionQuote& q : snapshot.quotes) earliest = std::min(earliest, q.expiry);
  std::pair<const OptionQuote*, const OptionQuote*> best{nullptr, nullptr};
  double best_gap = INFINITY;
  for (const OptionQuote& call : snapshot.quotes) {
    if (call.expiry != earliest || call.right != OptionType::call) continue;
    for (const OptionQuote& put : snapshot.quotes) {
      if (put.expiry != earliest || put.right != OptionType::put || put.strike != call.strike) {
        continue;
      }
      const double gap = std::fabs((call.ask + call.bid) / 2 - (put.ask + put.bid) / 2);
      // A strictly smaller gap wins. An equal gap replaces the pair only with a lower strike, so
      // the lowest strike wins whatever order the quotes come in.
      if (gap < best_gap || (gap == best_gap && call.strike < best.first->strike)) {
        best = {&call, &put};
        best_gap = gap;
      }
    }
  }
  return best;
}

void expect_market_day(const std::vector<ChainSnapshot>& fetched, const FakeMarket& market,
                       std::int32_t day) {
  const std::vector<ChainSnapshot> expected = generated_day(market, day);
  // The sizes must match before the loop indexes both vectors.
  ASSERT_EQ(fetched.size(), expected.size());
  std::size_t spots_compared = 0;
  for (std::size_t i = 0; i < fetched.size(); ++i) {
    const ChainSnapshot& got = fetched[i];
    const ChainSnapshot& want = expected[i];
    ASSERT_EQ(got.day, want.day);
    ASSERT_EQ(got.minute, want.minute);
    EXPECT_EQ(got.rate, want.rate);
    EXPECT_EQ(got.dividend_yield, want.dividend_yield);
    ASSERT_EQ(got.quotes.size(), want.quotes.size()) << got.minute;
    for (std::size_t k = 0; k < got.quotes.size(); ++k) {
      EXPECT_EQ(got.quotes[k].strike, want.quotes[k].strike);
      EXPECT_EQ(got.quotes[k].expiry, want.quotes[k].expiry);
      EXPECT_EQ(got.quotes[k].right, want.quotes[k].right);
      // Bid and ask travel as integer units of 1e-9, so a tolerance of 1e-9 allows one unit of
      // rounding.
      EXPECT_NEAR(got.quotes[k].bid, want.quotes[k].bid, 1e-9);
      EXPECT_NEAR(got.quotes[k].ask, want.quotes[k].ask, 1e-9);
    }
    const auto [call, put] = parity_pair(want);
    // The spot is compared only where the expected pair exists with a positive bid on both sides,
    // and then within a relative 1e-6.
    if (call && call->bid > 0 && put->bid > 0) {
      EXPECT_NEAR(got.spot, want.spot, want.spot * 1e-6) << got.minute;
      ++spots_compared;
    }
  }
  // More than half of the minutes must have had their spot compared, so a day of skipped minutes
  // cannot pass.
  EXPECT_GT(spots_compared, fetched.size() / 2);
}

struct Window {
  std::string schema;
  std::string start;
  std::string end;
  friend bool operator==(const Window&, const Window&) = default;
};

std::vector<Window> windows_asked(const FakeDatabento& service) {
  std::vector<Window> windows;
  for (const FakeRequest& r : service.requests()) {
    // at throws if the fetcher sent a request without one of these form fields, which fails the
    // test.
    windows.push_back({r.form.at("schema"), r.form.at("start"), r.form.at("end")});
  }
  return windows;
}

TEST(DatabentoFetcher, FetchesAWinterDayOfTheMarket) {
  FakeDatabentoServer server(small_market(kJan2));
  RecordedWaits waits;
  const DatabentoFetcher fetcher = fetcher_for(server, waits);
  const auto snapshots = fetcher.fetch(day_request(kJan2));
  ASSERT_TRUE(snapshots.has_value()) << snapshots.error().detail;
  // In January the definitions cover one Eastern day, 05:00Z to 05:00Z. The quotes cover 14:30Z to
  // 21:02Z, which is 09:30 to 16:02 Eastern.
  EXPECT_EQ(windows_asked(server.service()),
            (std::vector<Window>{{"definition", "2024-01-02T05:00:00Z", "2024-01-03T05:00:00Z"},
                                 {"cbbo-1m", "2024-01-02T14:30:00Z", "2024-01-02T21:02:00Z"}}));
  expect_market_day(*snapshots, server.service().market(), kJan2);
}

TEST(DatabentoFetcher, FetchesASummerDayOfTheMarket) {
  FakeDatabentoServer server(small_market(kJul1));
  RecordedWaits waits;
  const DatabentoFetcher fetcher = fetcher_for(server, waits);
  const auto snapshots = fetcher.fetch(day_request(kJul1));
  ASSERT_TRUE(snapshots.has_value()) << snapshots.error().detail;
  // July is on daylight time, so every window starts and ends one hour earlier in UTC.
  EXPECT_EQ(windows_asked(server.service()),
            (std::vector<Window>{{"definition", "2024-07-01T04:00:00Z", "2024-07-02T04:00:00Z"},
                                 {"cbbo-1m", "2024-07-01T13:30:00Z", "2024-07-01T20:02:00Z"}}));
  expect_market_day(*snapshots, server.service().market(), kJul1);
}

TEST(DatabentoFetcher, EveryBodyFormGivesTheSameDay) {
  // Each form gets its own server, so the requests of one form never mix with those of the next.
  for (FakeBodyForm form : {FakeBodyForm::zstd_two_frames, FakeBodyForm::plain}) {
    FakeDatabentoOptions options = small_market(kJan2, 1);
    options.form = form;
    FakeDatabentoServer server(options);
    RecordedWaits waits;
    const auto snapshots = fetcher_for(server, waits).fetch(day_request(kJan2));
    ASSERT_TRUE(snapshots.has_value()) << snapshots.error().detail;
    expect_market_day(*snapshots, server.service().market(), kJan2);
  }
}

TEST(DatabentoFetcher, FetchesEveryDayOfAWindowInOrder) {
  FakeDatabentoServer server(small_market(kJan2, 2));
  RecordedWaits waits;
  ChainRequest request = day_request(kJan2);
  request.end = kJan2 + 1;
  const auto snapshots = fetcher_for(server, waits).fetch(request);
  ASSERT_TRUE(snapshots.has_value()) << snapshots.error().detail;
  // 391 is one snapshot per minute from 570 (09:30) through 960 (16:00), which is the first day;
  // the rest of the result is the second day.
  const std::vector<ChainSnapshot> first(snapshots->begin(), snapshots->begin() + 391);
  const std::vector<ChainSnapshot> second(snapshots->begin() + 391, snapshots->end());
  expect_market_day(first, server.service().market(), kJan2);
  expect_market_day(second, server.service().market(), kJan2 + 1);
}

// Lines of the service's records for the small cases below.
std::string definition(std::uint32_t id, std::string_view root, std::int32_t expiry, double strike,
                       OptionType right) {
  std::string line;
  // Every hand-written definition is stamped 05:10Z on 2 January, ten minutes after Eastern
  // midnight.
  append_definition_line(line, utc(2024, 1, 2, 5, 10) * kNanos, id, root, expiry, strike, right);
  return line + "\n";
}

std::string quote(std::uint32_t id, std::int64_t stamp, double bid, double ask) {
  std::string line;
  append_cbbo_line(line, stamp * kNanos, id, price_units(bid), price_units(ask));
  return line + "\n";
}

const std::int32_t kJan19 = static_cast<std::int32_t>(days_from_civil(2024, 1, 19));

TEST(DatabentoFetcher, KeepsTheRecordsThatFitTheRequest) {
  const auto C = OptionType::call;
  const auto P = OptionType::put;
  // Ids 3, 4 and 7 are expected to be dropped, along with the lines that have an X right, no
  // symbol or no id. Id 5 ends as the 4800 call, and the blank and CRLF lines must be tolerated.
  const std::string definitions =
      definition(1, "SPXW", kJan19, 4750, C) + definition(2, "SPXW", kJan19, 4750, P) + "\r\n" +
      definition(3, "SPX", kJan19, 4750, C) +
      definition(4, "SPXW", kJan2 - 1, 4750, C) +  // expired
      definition(5, "SPXW", kJan19, 4700, C) + definition(6, "SPXW", kJan19, 4800, P) +
      definition(5, "SPXW", kJan19, 4800, C) +      // the last definition of an id wins
      definition(7, "SPXW", kJan2 + 31, 4750, C) +  // beyond max_dte 30
      definition(8, "SPXW", kJan2 + 30, 4750, C) +  // at max_dte 30
      R"({"hd":{"instrument_id":9},"raw_symbol":"SPXW  240119X04750000"})"
      "\n"
      R"({"hd":{"instrument_id":10}})"
      "\n"
      R"({"raw_symbol":"SPXW  240119C04750000"})"
      "\r\n"
      "   \n";
  // 14:31Z is 09:31 Eastern, the end of the bar of 09:30, which is minute 570.
  const std::int64_t at_0931 = utc(2024, 1, 2, 14, 31);
  const std::string quotes =
      quote(1, at_0931, 12.0, 13.0) +
      // Every value form of the service: texts with nine decimals, an ISO receipt time, numbers.
      R"({"ts_recv":"2024-01-02T14:31:00.000000000Z","hd":{"instrument_id":2},"levels":[{"bid_px":"9.500000000","ask_px":10.5}]})"
      "\r\n"
      "\n" +
      quote(1, utc(2024, 1, 2, 14, 30), 1, 2) +  // 09:30:00 ends the bar of 09:29
      quote(3, at_0931, 1, 2) +                  // a foreign root's contract
      quote(77, at_0931, 1, 2) +                 // an unknown instrument
      R"({"ts_recv":1704205920000000000,"hd":{"instrument_id":5},"levels":[{"bid_px":5000000000}]})"
      "\n" +
      quote(5, at_0931 + 60, 4.0, 6.0) + quote(6, at_0931 + 60, 49.0, 51.0) +
      quote(1, at_0931 + 120, 1, 2) +  // calls only
      quote(1, utc(2024, 1, 2, 21, 1), 20.0, 20.0) + quote(2, utc(2024, 1, 2, 21, 1), 10, 10) +
      quote(8, at_0931, 1.0, 1.0) +
      quote(1, utc(2024, 1, 2, 21, 2), 1, 2);  // the bar of 16:01, after the session
  // The two scripted answers go first to the definition request and then to the quote request.
  FakeDatabentoServer server(small_market(kJan2, 1));
  server.service().script({{200, definitions}, {200, quotes}});
  RecordedWaits waits;
  ChainRequest request = day_request(kJan2);
  // A rate and dividend yield of 0 make the expected spot plain parity: strike plus call mid minus
  // put mid.
  request.max_dte = 30;
  request.rate = 0;
  request.dividend_yield = 0;
  const auto snapshots = fetcher_for(server, waits).fetch(request);
  ASSERT_TRUE(snapshots.has_value()) << snapshots.error().detail;
  // Minute 570 gives 4750 + 12.5 - 10 = 4752.5, minute 571 gives 4800 + 5 - 50 = 4755, and minute
  // 960 gives 4750 + 20 - 10 = 4760. Minute 572 has calls only and is absent.
  const std::vector<ChainSnapshot> expected = {
      {{{4750, 12.0, 13.0, kJan19, C},
        {4750, 9.5, 10.5, kJan19, P},
        {4750, 1.0, 1.0, kJan2 + 30, C}},
       kJan2,
       570,
       4752.5,
       0,
       0},
      {{{4800, 4.0, 6.0, kJan19, C}, {4800, 49.0, 51.0, kJan19, P}}, kJan2, 571, 4755.0, 0, 0},
      {{{4750, 20.0, 20.0, kJan19, C}, {4750, 10.0, 10.0, kJan19, P}}, kJan2, 960, 4760.0, 0, 0},
  };
  EXPECT_EQ(*snapshots, expected);
}

TEST(DatabentoFetcher, AssemblesMinutesAsTheSnapshotAssemblyWould) {
  const auto C = OptionType::call;
  const auto P = OptionType::put;
  const std::string definitions =
      definition(1, "SPXW", kJan19, 4750, C) + definition(2, "SPXW", kJan19, 4750, P) +
      definition(3, "SPXW", kJan19, 4800, C) + definition(4, "SPXW", kJan19, 4800, P);
  const std::int64_t at_0931 = utc(2024, 1, 2, 14, 31);
  const std::string quotes =
      // Minutes out of order. In 09:32 a put far above its call makes the price negative.
      quote(1, at_0931 + 60, 0, 0.05) + quote(2, at_0931 + 60, 5000, 5000) +
      // In 09:33 a bid below 0 becomes 0, an ask not above 0 drops its quote, and a later
      // quote of a side gives its mid while both stay.
      quote(1, at_0931 + 120, -1, 5) + quote(2, at_0931 + 120, 0, 3) +
      quote(3, at_0931 + 120, 1, 0) + quote(4, at_0931 + 120, 1, -2) +
      quote(1, at_0931 + 120, 2, 4) + quote(1, at_0931, 12.0, 13.0) + quote(2, at_0931, 9.5, 10.5) +
      quote(3, at_0931 + 180, 1, 0);  // 09:34 keeps no quote
  FakeDatabentoServer server(small_market(kJan2, 1));
  server.service().script({{200, definitions}, {200, quotes}});
  RecordedWaits waits;
  ChainRequest request = day_request(kJan2);
  request.rate = 0;
  request.dividend_yield = 0;
  const auto snapshots = fetcher_for(server, waits).fetch(request);
  ASSERT_TRUE(snapshots.has_value()) << snapshots.error().detail;
  // Minute 571 is gone because 4750 + 0.025 - 5000 is negative. In minute 572 the bid of -1
  // becomes 0, ids 3 and 4 drop, and the later call quote of 2/4 gives mid 3, so 4750 + 3 - 1.5 =
  // 4751.5. Minute 570 comes first although its quotes were sent last.
  const std::vector<ChainSnapshot> expected = {
      {{{4750, 12.0, 13.0, kJan19, C}, {4750, 9.5, 10.5, kJan19, P}}, kJan2, 570, 4752.5, 0, 0},
      {{{4750, 0, 5, kJan19, C}, {4750, 0, 3, kJan19, P}, {4750, 2, 4, kJan19, C}},
       kJan2,
       572,
       4751.5,
       0,
       0},
  };
  EXPECT_EQ(*snapshots, expected);
}

TEST(DatabentoFetcher, ADayWithoutContractsAsksForNoQuotes) {
  // A 422 with no data, a day with only foreign-root definitions, and an empty body all mean there
  // are no contracts.
  const std::vector<std::vector<FakeScript>> scripts = {
      {{422, std::string(R"({"detail":"No data for this range"})")}},
      {{200, definition(3, "SPX", kJan19, 4750, OptionType::call)}},
      {{200, std::string("")}},
  };
  FakeDatabentoServer server(small_market(kJan2, 1));
  for (const auto& script : scripts) {
    const std::size_t asked_before = server.service().requests().size();
    server.service().script(script);
    RecordedWaits waits;
    const auto snapshots = fetcher_for(server, waits).fetch(day_request(kJan2));
    ASSERT_TRUE(snapshots.has_value()) << snapshots.error().detail;
    EXPECT_TRUE(snapshots->empty());
    // Exactly one request per case, for the definitions; no quote request follows.
    EXPECT_EQ(server.service().requests().size(), asked_before + 1);
  }
}

TEST(DatabentoFetcher, FailuresEndTheCallAndKeepNothing) {
  const std::string bad_line = R"({"hd":{"instrument_id":1},"levels":null})";
  // Each case runs a two-day fetch. In the first case the third scripted answer, the 500, falls on
  // the second day's definition request.
  const struct Case {
    const char* name;
    std::vector<FakeScript> script;
    DatabentoError::Kind kind;
    std::string detail;
  } cases[] = {
      {"the second day fails",
       {FakeScript{}, FakeScript{}, {500, std::string(R"({"detail":"Internal error"})")}},
       DatabentoError::Kind::api,
       "Internal error"},
      {"a definition line that is no record",
       {{200, definition(1, "SPXW", kJan19, 4750, OptionType::call) + bad_line + "\n"}},
       DatabentoError::Kind::parse,
       "invalid type: null, expected a sequence at line 1 column 39"},
      {"a quote line that is no record",
       {FakeScript{}, {200, std::string("{\"hd\":{}}\n")}},
       DatabentoError::Kind::parse,
       "missing field `instrument_id` at line 1 column 8"},
      {"a cut zstd body",
       {{200, std::nullopt, FakeBodyForm::zstd_cut}},
       DatabentoError::Kind::unreachable,
       ""},
      {"a cut connection",
       {FakeScript{}, {200, std::nullopt, FakeBodyForm::connection_cut}},
       DatabentoError::Kind::unreachable,
       ""},
      {"a line that is not UTF-8",
       {{200, std::string("{\"raw_symbol\":\"\xC3\"}\n")}},
       DatabentoError::Kind::unreachable,
       ""},
  };
  FakeDatabentoServer server(small_market(kJan2, 2));
  for (const Case& c : cases) {
    server.service().script(c.script);
    RecordedWaits waits;
    ChainRequest request = day_request(kJan2);
    request.end = kJan2 + 1;
    const auto snapshots = fetcher_for(server, waits).fetch(request);
    ASSERT_FALSE(snapshots.has_value()) << c.name;
    EXPECT_EQ(snapshots.error().kind, c.kind) << c.name;
    // Unreachable errors carry the URL and a cause instead of a service detail, so only those
    // fields are checked for them.
    if (c.kind == DatabentoError::Kind::unreachable) {
      EXPECT_EQ(snapshots.error().url, server.base_url() + "/v0/timeseries.get_range") << c.name;
      EXPECT_FALSE(snapshots.error().cause.empty()) << c.name;
    } else {
      EXPECT_EQ(snapshots.error().detail, c.detail) << c.name;
    }
  }
}

TEST(DatabentoFetcher, RefusesABadRequestBeforeAsking) {
  FakeDatabentoServer server(small_market(kJan2, 1));
  RecordedWaits waits;
  ChainRequest request = day_request(kJan2);
  request.interval_minutes = 2;
  // The interval is checked before any request is sent, and the service records none.
  EXPECT_EQ(fetcher_for(server, waits).fetch(request).error(),
            DatabentoError::request("interval of 2 minutes is not one of [1, 5, 10, 15, 30, 60]"));
  EXPECT_TRUE(server.service().requests().empty());
}

TEST(DatabentoFetcher, ServesOneMinuteBarsOneDayAtATime) {
  FakeDatabentoServer server(small_market(kJan2, 1));
  RecordedWaits waits;
  const DatabentoFetcher fetcher = fetcher_for(server, waits);
  ChainRequest request = day_request(kJan2);
  request.interval_minutes = 15;
  request.max_dte = 7;
  ChainRequest served = request;
  served.interval_minutes = 1;
  // The served request always asks for one-minute bars and a max_dte of 3660, whatever interval
  // and max_dte the caller asked for.
  served.max_dte = 3660;
  EXPECT_EQ(fetcher.served_request(request), served);
  EXPECT_EQ(fetcher.parallel_days(served), 1u);
  EXPECT_EQ(fetcher.check_missing_days(1000), std::nullopt);
  EXPECT_EQ(fetcher.pulled_from(), Source{.vendor = Source::Vendor::databento});
  EXPECT_EQ(fetcher.key(), "db-test-key");
  EXPECT_EQ(fetcher.base_url(), server.base_url());
  EXPECT_EQ(fetcher.dataset(), "OPRA.PILLAR");
}

TEST(DatabentoFetcher, AnIntervalKeepsOnlyItsGrid) {
  FakeDatabentoServer server(small_market(kJan2, 1));
  RecordedWaits waits;
  ChainRequest request = day_request(kJan2);
  request.interval_minutes = 30;
  request.session_start_minute = 575;
  const auto snapshots = fetcher_for(server, waits).fetch(request);
  ASSERT_TRUE(snapshots.has_value());
  // Starting at 575 and stepping by 30 up to 935 (15:35) gives (935 - 575) / 30 + 1 = 13
  // snapshots; the next step, 965, would pass 960, the last bar.
  ASSERT_EQ(snapshots->size(), 13u);  // 09:35, 10:05, ..., 15:35
  for (const ChainSnapshot& s : *snapshots) EXPECT_EQ((s.minute - 575) % 30, 0) << s.minute;
}

}  // namespace
}  // namespace kestrune
