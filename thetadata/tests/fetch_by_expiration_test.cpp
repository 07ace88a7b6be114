/*
 * Tests fetch_by_expiration against a FakeTerminal that serves a synthetic market. The fetch first
 * reads the expiration list, then sends one quote request for each listed expiration inside the
 * horizon. The cases check which expirations are asked for, and that v2 and v3 connections give
 * equal rows sorted by expiry. They also check that at most four quote requests are in flight at
 * once, that a failing group stops the next one, and that an exception from a worker thread
 * surfaces only after its group has ended. SleepLog stands in for the real sleeper and records the
 * pauses asked for.
 */
#include "thetadata/fetch_by_expiration.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/civil_date.hpp"
#include "engine/integer_text.hpp"
#include "thetadata/tests/terminal_test_support.hpp"

namespace kestrune::testing {
namespace {

// A day number in the form iso_date_text and yyyymmdd take; the tests add whole days to it.
constexpr std::int32_t kMonday = 20003;  // 2024-10-07
constexpr std::string_view kV3List = "/v3/option/list/expirations";
constexpr std::string_view kV3Quotes = "/v3/option/history/quote";

SynthConfig market_config() {
  SynthConfig market;
  market.sessions = 12;
  market.strikes_each_side = 2;
  market.expiries_ahead = 6;
  return market;
}

// A v3 expiration list naming these days.
std::string listed(std::vector<std::int32_t> days) {
  // Built by hand so a case can list days out of order or twice, as in {d+7, d, d+7, d+14}.
  std::string body = R"({"response":[)";
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (i > 0) body += ',';
    body += R"({"symbol":"SPXW","expiration":")" + iso_date_text(days[i]) + "\"}";
  }
  return body + "]}";
}

// The expirations the quote requests asked for, as sorted YYYYMMDD texts (the requests of one
// group arrive in any order).
std::vector<std::string> asked_expirations(const FakeTerminalServer& server) {
  std::vector<std::string> asked;
  for (const std::string& target : server.targets()) {
    if (!target.starts_with(kV3Quotes)) continue;
    // 11 is the length of "expiration="; the 8 characters after it are the YYYYMMDD date.
    const std::size_t at = target.find("expiration=") + 11;
    asked.push_back(target.substr(at, 8));
  }
  // Sorted so the result compares equal to an expected list built in ascending day order.
  std::ranges::sort(asked);
  return asked;
}

// yyyymmdd gives an integer such as 20241007, and integer_text writes it in decimal, the same text
// the quote targets carry.
std::string date_text(std::int32_t day) {
  return integer_text(yyyymmdd(day));
}

TEST(FetchByExpiration, AsksForTheListedExpirationsInsideTheHorizonOnceEach) {
  struct Case {
    std::vector<std::int32_t> listed;
    std::vector<std::int32_t> asked;
  };
  const std::int32_t d = kMonday;
  // With a horizon of 7 from d, both d and d+7 are inside and d-1 and d+8 are outside. So the
  // duplicate d+7 is asked once and d+14 is dropped. In the third case every listed day falls
  // outside, and no quote request goes out at all.
  const std::vector<Case> cases = {
      {{d + 7, d, d + 7, d + 14}, {d, d + 7}},
      {{d + 7, d - 1, d}, {d, d + 7}},
      {{d - 1, d + 8}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    FakeTerminal terminal({.market = market_config()});
    terminal.v3().add(json_page(std::string(kV3List), listed(c.listed)));
    simdjson::dom::parser parser;
    SleepLog sleeps;
    const auto rows = fetch_by_expiration(connection_to(terminal.v3(), TerminalVersion::v3),
                                          market_request(terminal, d, 7), sleeps.sleeper(), parser);
    ASSERT_TRUE(rows) << rows.error().message;
    std::vector<std::string> expected;
    for (std::int32_t day : c.asked) expected.push_back(date_text(day));
    EXPECT_EQ(asked_expirations(terminal.v3()), expected);
    // Only when nothing was asked are the rows known without the synthetic market; they must then
    // be an empty success rather than an error.
    if (c.asked.empty()) {
      EXPECT_TRUE(rows->empty());
    }
  }
}

TEST(FetchByExpiration, BothVersionsGiveTheSameRowsInExpirationOrder) {
  // Three contracts per v2 page spreads the v2 answers over several pages, so the equality below
  // also covers joining pages.
  FakeTerminal terminal({.market = market_config(), .v2_contracts_per_page = 3});
  const ChainRequest request = market_request(terminal, kMonday, 3);
  simdjson::dom::parser parser;
  SleepLog sleeps;
  const auto v3 = fetch_by_expiration(connection_to(terminal.v3(), TerminalVersion::v3), request,
                                      sleeps.sleeper(), parser);
  const auto v2 = fetch_by_expiration(connection_to(terminal.v2(), TerminalVersion::v2), request,
                                      sleeps.sleeper(), parser);
  ASSERT_TRUE(v3) << v3.error().message;
  ASSERT_TRUE(v2) << v2.error().message;
  EXPECT_EQ(*v3, *v2);
  ASSERT_FALSE(v3->empty());
  EXPECT_TRUE(std::ranges::is_sorted(*v3, {}, &QuoteRow::expiry));
  // With a horizon of 3, the rows run from the start day to three days later.
  EXPECT_EQ(v3->front().expiry, kMonday);
  EXPECT_EQ(v3->back().expiry, kMonday + 3);
}

TEST(FetchByExpiration, AsksFourAtATimeAndStopsAtTheFirstFailure) {
  const std::int32_t d = kMonday;
  FakeTerminal terminal({.market = market_config()});
  FakeTerminalServer& v3 = terminal.v3();
  // Served twice, once for each fetch_by_expiration call in this test.
  v3.add(json_page(std::string(kV3List), listed({d, d + 1, d + 2, d + 3, d + 4}), 2));
  auto gate = std::make_shared<Gate>();
  // The first four quote requests block on the gate, so the server can count how many are held at
  // the same moment.
  v3.add({std::string(kV3Quotes), "", 4, std::nullopt, gate, {}});
  const ChainRequest request = market_request(terminal, d, 4);
  const TerminalConnection connection = connection_to(v3, TerminalVersion::v3);
  SleepLog sleeps;

  // Runs the fetch on another thread, since it blocks until the gate opens.
  auto fetched = std::async(std::launch::async, [&] {
    simdjson::dom::parser parser;
    return fetch_by_expiration(connection, request, sleeps.sleeper(), parser);
  });
  // Asking more than four at once would push peak_in_flight past 4 before the gate opens.
  v3.wait_for_in_flight(4);
  gate->open();
  const auto rows = fetched.get();
  ASSERT_TRUE(rows) << rows.error().message;
  EXPECT_EQ(v3.peak_in_flight(), 4u);
  // Days d through d+4 are inside horizon 4, so there are five requests: a group of four, then
  // one.
  EXPECT_EQ(asked_expirations(v3).size(), 5u);

  // The third of the first group fails: the group is waited for, the next one never asked.
  v3.add({std::string(kV3Quotes),
          "expiration=" + date_text(d + 2),
          1,
          FakeReply{500, "broken", "text/plain", false},
          {},
          {}});
  simdjson::dom::parser parser;
  const auto failed = fetch_by_expiration(connection, request, sleeps.sleeper(), parser);
  ASSERT_FALSE(failed);
  // A 500 is not retried; it maps to UNKNOWN with the body as the message.
  EXPECT_EQ(failed.error(), TerminalError::api(500, "UNKNOWN", "broken"));
  // Only the first group of four adds targets, taking the total from 5 to 9; d+4 is never asked.
  EXPECT_EQ(asked_expirations(v3).size(), 5u + 4u);
}

TEST(FetchByExpiration, AFaultOnAnExpirationThreadIsRethrownAfterTheGroupEnds) {
  const std::int32_t d = kMonday;
  FakeTerminal terminal({.market = market_config()});
  FakeTerminalServer& v3 = terminal.v3();
  v3.add(json_page(std::string(kV3List), listed({d, d + 1, d + 2, d + 3, d + 4})));
  // One 571 on d+1 makes the fetch pause before retrying, and that calls the faulty sleeper.
  v3.add({std::string(kV3Quotes),
          "expiration=" + date_text(d + 1),
          1,
          FakeReply{571, "starting", "text/plain", false},
          {},
          {}});
  const SleepFor faulty = [](std::chrono::milliseconds) {
    throw std::runtime_error("the sleeper broke");
  };
  simdjson::dom::parser parser;
  EXPECT_THROW(fetch_by_expiration(connection_to(v3, TerminalVersion::v3),
                                   market_request(terminal, d, 4), faulty, parser),
               std::runtime_error);
  // All four of the first group went out and the fifth never did.
  EXPECT_EQ(asked_expirations(v3).size(), 4u);
  // Nothing is left in flight when the exception arrives, so the group's requests all ended before
  // it was rethrown.
  EXPECT_EQ(v3.in_flight(), 0u);
}

}  // namespace
}  // namespace kestrune::testing
