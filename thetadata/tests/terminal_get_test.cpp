/*
 * Tests terminal_get, which fetches a URL and returns its pages or a TerminalError; on v2 it also
 * follows next_page links. Fake servers answer with busy statuses, cut-short or non-UTF-8 bodies,
 * refused or dropped connections, and paging that loops. Compression bombs test the body size
 * limits. Retries are seen through SleepLog, which records pauses of 1, 2 and 3 seconds; no pause
 * means the failure ended the call at once.
 */
#include "thetadata/terminal_get.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/integer_text.hpp"
#include "feed/testing/compression_bomb.hpp"
#include "feed/testing/loopback_server.hpp"
#include "thetadata/tests/terminal_test_support.hpp"

namespace kestrune::testing {
namespace {

using Seconds = std::vector<std::int64_t>;

constexpr std::string_view kV3List = "/v3/option/list/expirations";
constexpr std::string_view kV3ListQuery = "?symbol=SPXW&format=json";

SynthConfig small_market() {
  SynthConfig market;
  market.sessions = 2;
  market.strikes_each_side = 2;
  return market;
}

// A status answered `times` times before the normal page, the pauses expected, and the error
// expected once the attempts run out.
struct Retry {
  std::string name;
  std::uint16_t status;
  std::uint64_t times;
  Seconds sleeps;
  std::optional<TerminalError> error;  // none: the normal page
};

TEST(TerminalGet, RetriesBusyStatusesFourTimesAndNamesTheLast) {
  // Four attempts in all: three busy answers recover after pauses of 1, 2 and 3 seconds, and four
  // return the last one by name. A 500 or an unlisted 2xx fails on the first attempt. The body "
  // busy\n" arrives trimmed as "busy".
  const std::vector<Retry> cases = {
      {"571 three times", 571, 3, {1, 2, 3}, std::nullopt},
      {"474 once", 474, 1, {1}, std::nullopt},
      {"429 four times", 429, 4, {1, 2, 3}, TerminalError::api(429, "OS_LIMIT", "busy")},
      {"571 four times", 571, 4, {1, 2, 3}, TerminalError::api(571, "SERVER_STARTING", "busy")},
      {"500 is not retried", 500, 1, {}, TerminalError::api(500, "UNKNOWN", "busy")},
      {"an unlisted 2xx", 204, 1, {}, TerminalError::api(204, "UNKNOWN", "")},
  };
  for (const Retry& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal({.market = small_market()});
    terminal.v3().answer(std::string(kV3List), c.status, c.status == 204 ? "" : "  busy\n",
                         c.times);
    SleepLog sleeps;
    const auto pages =
        terminal_get(connection_to(terminal.v3(), TerminalVersion::v3),
                     terminal.v3().base_url() + std::string(kV3List) + std::string(kV3ListQuery),
                     kDataPageLimit, sleeps.sleeper());
    EXPECT_EQ(sleeps.seconds(), c.sleeps);
    if (c.error) {
      ASSERT_FALSE(pages);
      EXPECT_EQ(pages.error(), *c.error);
    } else {
      ASSERT_TRUE(pages) << pages.error().message;
      ASSERT_EQ(pages->size(), 1u);
      EXPECT_TRUE(pages->front().starts_with(R"({"response":[{"symbol":"SPXW")"));
    }
    // On success, one more request beyond the busy answers fetched the real page.
    EXPECT_EQ(terminal.v3().targets().size(), c.error ? c.times : c.times + 1);
  }
}

TEST(TerminalGet, ARefusedConnectionEndsAtOnce) {
  SleepLog sleeps;
  const RefusingPort refusing;
  const std::string url =
      "http://127.0.0.1:" + integer_text(refusing.port()) + "/v3/option/list/expirations";
  // An empty base URL with a fresh client: the refusal is unreachable at once, with its cause
  // naming the refusal.
  const auto pages = terminal_get({"", new_http_client(), TerminalVersion::v3}, url, kDataPageLimit,
                                  sleeps.sleeper());
  ASSERT_FALSE(pages);
  EXPECT_EQ(pages.error().kind, TerminalError::Kind::unreachable);
  EXPECT_EQ(pages.error().url, url);
  EXPECT_NE(pages.error().cause.find("refused"), std::string::npos) << pages.error().cause;
  EXPECT_TRUE(sleeps.seconds().empty());
}

// A body cut short, or one that is not UTF-8, is a transport failure: retried, then unreachable.
TEST(TerminalGet, RetriesUnreadableBodies) {
  // The first reply, flag set, is the body cut short; the second holds the byte 0xFF, which never
  // occurs in UTF-8.
  const std::vector<FakeReply> replies = {
      {200, std::string(4000, 'x'), "application/json; charset=utf-8", true},
      {200, "{\"response\":[\"\xff\"]}", "application/json; charset=utf-8", false},
  };
  for (const FakeReply& reply : replies) {
    FakeTerminal terminal({.market = small_market()});
    // Three bad replies, then the normal page: recovered after three pauses.
    terminal.v3().add({std::string(kV3List), "", 3, reply, {}, {}});
    SleepLog sleeps;
    const std::string url =
        terminal.v3().base_url() + std::string(kV3List) + std::string(kV3ListQuery);
    const auto recovered = terminal_get(connection_to(terminal.v3(), TerminalVersion::v3), url,
                                        kDataPageLimit, sleeps.sleeper());
    EXPECT_TRUE(recovered) << recovered.error().cause;
    EXPECT_EQ(sleeps.seconds(), (Seconds{1, 2, 3}));

    // Four bad replies use up every attempt; the same log gathers both calls' pauses.
    terminal.v3().add({std::string(kV3List), "", 4, reply, {}, {}});
    const auto failed = terminal_get(connection_to(terminal.v3(), TerminalVersion::v3), url,
                                     kDataPageLimit, sleeps.sleeper());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, TerminalError::Kind::unreachable);
    EXPECT_EQ(failed.error().url, url);
    EXPECT_FALSE(failed.error().cause.empty());
    EXPECT_EQ(sleeps.seconds(), (Seconds{1, 2, 3, 1, 2, 3}));
  }
}

// The Terminal is on this machine: a proxy named by the environment is not in the way.
TEST(TerminalGet, GoesStraightToTheTerminalPastAnEnvironmentProxy) {
  FakeTerminal terminal({.market = small_market()});
  const RefusingPort dead_proxy;
  HttpClientOptions options;
  // The environment hook reports only ALL_PROXY, and it names a port that refuses connections, so
  // success shows the request never went through it.
  options.environment = [proxy = "http://127.0.0.1:" + integer_text(dead_proxy.port())](
                            const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "ALL_PROXY") return proxy;
    return std::nullopt;
  };
  SleepLog sleeps;
  const auto pages =
      terminal_get({terminal.v3().base_url(), new_http_client(options), TerminalVersion::v3},
                   terminal.v3().base_url() + std::string(kV3List) + std::string(kV3ListQuery),
                   kDataPageLimit, sleeps.sleeper());
  ASSERT_TRUE(pages) << pages.error().cause;
  EXPECT_EQ(pages->size(), 1u);
}

TEST(TerminalGet, RetriesAConnectionClosedBeforeAnswering) {
  // A connection dropped before any answer is retried with the same 1, 2, 3 pauses, then reported
  // unreachable.
  HangUpPort hang_up;
  SleepLog sleeps;
  const std::string url = "http://127.0.0.1:" + integer_text(hang_up.port()) + "/v3/x";
  const auto pages = terminal_get({"", new_http_client(), TerminalVersion::v3}, url, kDataPageLimit,
                                  sleeps.sleeper());
  ASSERT_FALSE(pages);
  EXPECT_EQ(pages.error().kind, TerminalError::Kind::unreachable);
  EXPECT_EQ(pages.error().url, url);
  EXPECT_EQ(sleeps.seconds(), (Seconds{1, 2, 3}));
}

TEST(TerminalGet, NoDataOnTheFirstPageIsNoPagesAndLaterAnError) {
  FakeTerminal terminal({.market = small_market()});
  FakeTerminalServer& v2 = terminal.v2();
  // /v2/first links to /v2/second, which answers 472.
  v2.add(json_page("/v2/first", v2_body(R"("next_page":")" + v2.base_url() + R"(/v2/second")")));
  v2.answer("/v2/second", 472, "No data");
  SleepLog sleeps;
  const TerminalConnection connection = connection_to(v2, TerminalVersion::v2);

  v2.answer("/v2/none", 472, "No data");
  const auto none =
      terminal_get(connection, v2.base_url() + "/v2/none", kDataPageLimit, sleeps.sleeper());
  // A 472 on the first page is a success with no pages.
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  const auto later =
      terminal_get(connection, v2.base_url() + "/v2/first", kDataPageLimit, sleeps.sleeper());
  ASSERT_FALSE(later);
  // The same 472 on a later page is an error named NO_DATA.
  EXPECT_EQ(later.error(), TerminalError::api(472, "NO_DATA", "No data"));
}

TEST(TerminalGet, FollowsV2PagesUntilOneNamesNone) {
  // What the last page says about a next one.
  const std::vector<std::pair<std::string, std::string>> ends = {
      {"null text", v2_body(R"("next_page":"null")")},
      {"null", v2_body(R"("next_page":null)")},
      {"empty text", v2_body(R"("next_page":"")")},
      {"absent", R"({"header":{"error_type":"null"},"response":[]})"},
      {"no header", R"({"response":[]})"},
      {"not JSON", "<html>gateway</html>"},
  };
  // Each way a page can name no next one ends paging, even a body that is not JSON.
  for (const auto& [name, last] : ends) {
    SCOPED_TRACE(name);
    FakeTerminal terminal({.market = small_market()});
    FakeTerminalServer& v2 = terminal.v2();
    // The first page's header names GENERAL: paging follows it anyway.
    const std::string first = R"({"header":{"error_type":"GENERAL","next_page":")" + v2.base_url() +
                              R"(/v2/page/2"},"response":[]})";
    v2.add(json_page("/v2/start", first));
    v2.add(json_page("/v2/page/2", last));
    SleepLog sleeps;
    const auto pages = terminal_get(connection_to(v2, TerminalVersion::v2),
                                    v2.base_url() + "/v2/start", kDataPageLimit, sleeps.sleeper());
    ASSERT_TRUE(pages) << pages.error().message;
    // The pages come back as raw text, including the non-JSON last one.
    EXPECT_EQ(*pages, (TerminalPages{first, last}));
    EXPECT_EQ(v2.targets(), (std::vector<std::string>{"/v2/start", "/v2/page/2"}));
  }
}

TEST(TerminalGet, AV3AnswerIsOnePageWhateverItsHeaderSays) {
  FakeTerminal terminal({.market = small_market()});
  FakeTerminalServer& v3 = terminal.v3();
  // A v2-style body whose header names a next page.
  const std::string page = v2_body(R"("next_page":")" + v3.base_url() + R"(/v3/more")");
  v3.add(json_page("/v3/start", page));
  SleepLog sleeps;
  const auto pages = terminal_get(connection_to(v3, TerminalVersion::v3),
                                  v3.base_url() + "/v3/start", kDataPageLimit, sleeps.sleeper());
  ASSERT_TRUE(pages);
  EXPECT_EQ(*pages, TerminalPages{page});
  // v3 never follows next_page: one request, one page.
  EXPECT_EQ(v3.targets().size(), 1u);
}

TEST(TerminalGet, StopsPagingThatGoesRound) {
  FakeTerminal terminal({.market = small_market()});
  FakeTerminalServer& v2 = terminal.v2();
  const std::string self = v2.base_url() + "/v2/self";
  // A page whose next_page is its own URL.
  v2.add(json_page("/v2/self", v2_body(R"("next_page":")" + self + "\"")));
  // Two pages naming each other: only the page just fetched is compared, so the count ends it,
  // even on a 10,000th page that names no next one.
  const std::string a = v2.base_url() + "/v2/a";
  const std::string b = v2.base_url() + "/v2/b";
  v2.add(json_page("/v2/a", v2_body(R"("next_page":")" + b + "\""), 5'000));
  v2.add(json_page("/v2/b", v2_body(R"("next_page":")" + a + "\""), 4'999));
  // Starting from a, the pages alternate a, b, a, b, so the 10,000th page is b's 5,000th answer,
  // the one that names no next page.
  v2.add(json_page("/v2/b", v2_body(R"("next_page":"null")")));
  const TerminalConnection connection = connection_to(v2, TerminalVersion::v2);
  SleepLog sleeps;

  const auto loop = terminal_get(connection, self, kDataPageLimit, sleeps.sleeper());
  ASSERT_FALSE(loop);
  // The self-link is caught after the first page.
  EXPECT_EQ(loop.error(), TerminalError::parse("next_page loops back to " + self));

  const auto cycle = terminal_get(connection, a, kDataPageLimit, sleeps.sleeper());
  ASSERT_FALSE(cycle);
  EXPECT_EQ(cycle.error(), TerminalError::parse("the Terminal paged past 10000 pages for " + a));
  // One request for the self-link and 10,000 for the cycle.
  EXPECT_EQ(v2.targets().size(), 1u + 10'000u);
}

// A page over its limit would come back the same: it fails at once, naming the limit, and is
// never held whole, whatever encoding makes it small on the wire.
TEST(TerminalGet, APageOverItsLimitFailsOnceWithoutRetries) {
  // Bombs of 3 << 29 (1.5 GiB) and 256 << 20 (256 MiB), far past both limits.
  const std::string zstd = zstd_bomb(std::uint64_t{3} << 29);
  const std::string gzip = gzip_bomb(std::uint64_t{256} << 20);
  struct Case {
    std::uint16_t status;
    std::string encoding;
    const std::string* body;
    std::uint64_t page_limit;
    std::string cause;
  };
  // Error statuses are bounded as well, and 571, which is retried elsewhere, fails here at once.
  // The case with no encoding header sends the zstd bytes raw. kExpirationListLimit raises the
  // stated limit to 16 MiB.
  const std::vector<Case> cases = {
      {500, "zstd", &zstd, kDataPageLimit, "response body is over the limit of 1 MiB"},
      {500, "gzip", &gzip, kDataPageLimit, "response body is over the limit of 1 MiB"},
      {571, "", &zstd, kDataPageLimit, "response body is over the limit of 1 MiB"},
      {200, "zstd", &zstd, kExpirationListLimit, "response body is over the limit of 16 MiB"},
      {200, "gzip", &gzip, kExpirationListLimit, "response body is over the limit of 16 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.encoding);
    LoopbackServer terminal;
    terminal.get("/v3/option/list/expirations", [&](const auto&, auto& res) {
      res.status = c.status;
      if (!c.encoding.empty()) res.set_header("Content-Encoding", c.encoding);
      res.set_content(*c.body, "application/octet-stream");
    });
    terminal.start();
    const std::string url = terminal.url(std::string(kV3List) + std::string(kV3ListQuery));
    SleepLog sleeps;
    const PeakMemoryWatch memory;
    const auto pages = terminal_get({terminal.url(""), new_http_client(), TerminalVersion::v3}, url,
                                    c.page_limit, sleeps.sleeper());
    // Growth under 64 MiB shows the decoded body was never held whole.
    EXPECT_LT(memory.growth_bytes(), std::uint64_t{64} << 20);
    ASSERT_FALSE(pages);
    EXPECT_EQ(pages.error(), TerminalError::unreachable(url, c.cause));
    // One request and no pauses: an over-limit page is not retried.
    EXPECT_EQ(terminal.requests().size(), 1u);
    EXPECT_TRUE(sleeps.seconds().empty());
  }
}

}  // namespace
}  // namespace kestrune::testing
