/*
 * Tests databento_get, which posts one range request to a fake or loopback service and returns one
 * of three things: a body to read, a no-data answer, or a DatabentoError. The get helper runs one
 * call and drains the body line by line into an Outcome. ends_asked reads back the end field of
 * each request the fake recorded. With these, each case checks the result, the retry waits
 * (recorded instead of slept) and the ends that were sent. Cases cover the exact form and key,
 * no-data statuses, busy retries, ends moved by dated details, unreachable hosts, unreadable
 * bodies and error bodies that decode past their limit.
 */
#include "databento/databento_get.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "databento/tests/databento_test_support.hpp"
#include "feed/basic_authorization.hpp"
#include "feed/testing/compression_bomb.hpp"
#include "feed/testing/loopback_server.hpp"

namespace kestrune {
namespace {

using std::chrono::milliseconds;

// Default window of get. The 21:02 end is the end every request in AnswersByStatus sends unless a
// dated detail moves it.
const std::int64_t kSessionStart = utc(2024, 1, 2, 14, 30);
const std::int64_t kQuotesEnd = utc(2024, 1, 2, 21, 2);

// Builds a body shaped like the service's refusals. The detail is pasted in unescaped, so it must
// hold no quote or backslash.
std::string detail_body(std::string_view detail) {
  return R"({"detail":")" + std::string(detail) + R"("})";
}

// What a call came to: the body's text, "no data", or the error.
struct Outcome {
  std::optional<std::string> lines;  // none: no data
  // Set when the call or a body line failed, and lines is then empty. Both fields empty is the
  // no-data answer.
  std::optional<DatabentoError> error;
};

// Asks for cbbo-1m on kJan2, then reads lines until read_body_line reports the end. Each line is
// kept with '\n' added, so a body of "{}\n" comes back as "{}\n".
Outcome get(const DatabentoFetcher& fetcher, std::int64_t start = kSessionStart,
            std::int64_t end = kQuotesEnd) {
  // The answer nests two layers: an error, an empty optional for no data, or a body still to be
  // read.
  auto answer = databento_get(fetcher, day_request(kJan2), "cbbo-1m", start, end);
  if (!answer) return {std::nullopt, answer.error()};
  // The no-data answer: both fields stay empty, as the cases write it with {}.
  if (!*answer) return {};
  std::string lines;
  for (;;) {
    auto line = read_body_line(**answer);
    // A failed body read is recast as unreachable, keeping the URL and cause the read reported.
    if (!line)
      return {std::nullopt, DatabentoError::unreachable(line.error().url, line.error().cause)};
    // The body ended: everything read so far is the result, with no error.
    if (!*line) return {lines, std::nullopt};
    lines += **line;
    lines += '\n';
  }
}

// The ends of the requests from the `from`-th on.
std::vector<std::string> ends_asked(const FakeDatabento& service, std::size_t from = 0) {
  std::vector<std::string> ends;
  // Copies the list once, so indexing below does not ask the fake again for each request.
  const std::vector<FakeRequest> requests = service.requests();
  // Starting at from lets a case count only its own requests on a server shared with earlier
  // cases.
  for (std::size_t i = from; i < requests.size(); ++i) ends.push_back(requests[i].form.at("end"));
  return ends;
}

// One definition request for a 05:00-to-05:00 day must be a single POST to get_range. It must
// carry basic auth built from the key, and the form fields must come in this order, with colons
// percent-encoded as %3A, JSON encoding and zstd compression.
TEST(DatabentoGet, SendsTheGoldenFormWithTheKey) {
  FakeDatabentoServer server(small_market(kJan2));
  RecordedWaits waits;
  const DatabentoFetcher fetcher = fetcher_for(server, waits);
  auto answer = databento_get(fetcher, day_request(kJan2), "definition", utc(2024, 1, 2, 5, 0),
                              utc(2024, 1, 3, 5, 0));
  ASSERT_TRUE(answer.has_value());
  const std::vector<FakeRequest> requests = server.service().requests();
  // A success is never resent, so exactly one request is seen.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/v0/timeseries.get_range");
  EXPECT_EQ(requests[0].authorization, basic_authorization("db-test-key"));
  EXPECT_EQ(requests[0].body,
            "dataset=OPRA.PILLAR&symbols=SPXW.OPT&stype_in=parent&stype_out=instrument_id"
            "&schema=definition&start=2024-01-02T05%3A00%3A00Z&end=2024-01-03T05%3A00%3A00Z"
            "&encoding=json&compression=zstd");
}

// Statuses 404, 416 and 422 with a "no data" or "no records" detail, in any letter case, mean no
// data. The same text on 400 is an api error. A body that is not JSON becomes the detail, trimmed.
TEST(DatabentoGet, AnswersByStatus) {
  // Longer than the 400-character cap on details, so the case can check the cut.
  const std::string long_detail(1000, 'd');
  // Each case scripts the fake's answers in order, then checks the outcome, the waits asked of the
  // sleeper and the end field of each request.
  const struct Case {
    const char* name;
    std::vector<FakeScript> script;
    Outcome outcome;
    // The busy statuses 429, 502, 503 and 504 share three retries, with waits of 500, 1000 and
    // 1500 ms. The fourth busy answer's error is returned.
    std::vector<milliseconds> waits;
    // A dated detail moves the end to one second before its stamp, so "up to 2024-01-02 21:00:00"
    // gives 20:59:59. The move happens only if the new end is after start and before the current
    // end, and at most three times; the fourth dated detail is returned as an error.
    std::vector<std::string> ends;
  } cases[] = {
      {"422 no data",
       {{422, detail_body("No Data in this range")}},
       {},
       {},
       {"2024-01-02T21:02:00Z"}},
      {"404 no records, 416 any case",
       {{404, detail_body("no records found")}},
       {},
       {},
       {"2024-01-02T21:02:00Z"}},
      {"416 NO DATA", {{416, detail_body("NO DATA")}}, {}, {}, {"2024-01-02T21:02:00Z"}},
      {"400 says no data but is no no-data status",
       {{400, detail_body("No Data in this range")}},
       {std::nullopt, DatabentoError::api(400, "No Data in this range")},
       {},
       {"2024-01-02T21:02:00Z"}},
      {"404 not JSON",
       {{404, std::string("\n <html>Not Found</html>\r\n")}},
       {std::nullopt, DatabentoError::api(404, "<html>Not Found</html>")},
       {},
       {"2024-01-02T21:02:00Z"}},
      {"busy four times",
       {{429, detail_body("busy")},
        {429, detail_body("busy")},
        {429, detail_body("busy")},
        {429, detail_body("busy")}},
       {std::nullopt, DatabentoError::api(429, "busy")},
       {milliseconds(500), milliseconds(1000), milliseconds(1500)},
       std::vector<std::string>(4, "2024-01-02T21:02:00Z")},
      {"busy statuses share three retries",
       {{502, std::string("")},
        {504, std::string("")},
        {429, std::string("")},
        {503, detail_body("down")}},
       {std::nullopt, DatabentoError::api(503, "down")},
       {milliseconds(500), milliseconds(1000), milliseconds(1500)},
       std::vector<std::string>(4, "2024-01-02T21:02:00Z")},
      {"503 then the body",
       {{503, detail_body("busy")}, {200, std::string("{}\n")}},
       {std::string("{}\n"), std::nullopt},
       {milliseconds(500)},
       std::vector<std::string>(2, "2024-01-02T21:02:00Z")},
      {"a dated detail moves the end",
       {{422, detail_body("data is available up to 2024-01-02 21:00:00 only")},
        {200, std::string("{}\n")}},
       {std::string("{}\n"), std::nullopt},
       {},
       {"2024-01-02T21:02:00Z", "2024-01-02T20:59:59Z"}},
      {"a stamp at start + 1 s is no usable end",
       {{422, detail_body("end must be after 2024-01-02T14:30:01")}},
       {std::nullopt, DatabentoError::api(422, "end must be after 2024-01-02T14:30:01")},
       {},
       {"2024-01-02T21:02:00Z"}},
      {"a stamp at end + 1 s is no earlier end",
       {{422, detail_body("up to 2024-01-02 21:02:01")}},
       {std::nullopt, DatabentoError::api(422, "up to 2024-01-02 21:02:01")},
       {},
       {"2024-01-02T21:02:00Z"}},
      {"a stamp that does not read",
       {{422, detail_body("up to 2024-13-02 21:00:00")}},
       {std::nullopt, DatabentoError::api(422, "up to 2024-13-02 21:00:00")},
       {},
       {"2024-01-02T21:02:00Z"}},
      {"the fourth dated detail",
       {{422, detail_body("up to 2024-01-02 21:00:00")},
        {422, detail_body("up to 2024-01-02 20:00:00")},
        {422, detail_body("up to 2024-01-02 19:00:00")},
        {422, detail_body("up to 2024-01-02 18:00:00")}},
       {std::nullopt, DatabentoError::api(422, "up to 2024-01-02 18:00:00")},
       {},
       {"2024-01-02T21:02:00Z", "2024-01-02T20:59:59Z", "2024-01-02T19:59:59Z",
        "2024-01-02T18:59:59Z"}},
      {"busy waits and end adjustments are counted apart",
       {{429, std::string("")},
        {504, detail_body("until 2024-01-02 20:00:00")},
        {429, std::string("")},
        {429, detail_body("until 2024-01-02 19:00:00")},
        {200, std::string("{}\n")}},
       {std::string("{}\n"), std::nullopt},
       {milliseconds(500), milliseconds(1000), milliseconds(1500)},
       {"2024-01-02T21:02:00Z", "2024-01-02T21:02:00Z", "2024-01-02T21:02:00Z",
        "2024-01-02T21:02:00Z", "2024-01-02T18:59:59Z"}},
      {"a long detail is cut to 400 characters",
       {{500, detail_body(long_detail)}},
       {std::nullopt, DatabentoError::api(500, long_detail.substr(0, 400))},
       {},
       {"2024-01-02T21:02:00Z"}},
      {"a null detail gives the trimmed body",
       {{500, std::string(" {\"detail\": null} ")}},
       {std::nullopt, DatabentoError::api(500, R"({"detail": null})")},
       {},
       {"2024-01-02T21:02:00Z"}},
  };
  // One single-session server serves every case. asked_before keeps each case's ends to its own
  // requests. The last case shows a busy answer's date is ignored while busy retries remain, yet
  // moves the end once they are spent.
  FakeDatabentoServer server(small_market(kJan2, 1));
  for (const Case& c : cases) {
    const std::size_t asked_before = server.service().requests().size();
    // Sets the answers the fake gives to this case's requests, one per request in order.
    server.service().script(c.script);
    // A fresh recorder per case, so waits holds only this call's sleeps.
    RecordedWaits waits;
    const Outcome outcome = get(fetcher_for(server, waits));
    EXPECT_EQ(outcome.lines, c.outcome.lines) << c.name;
    EXPECT_EQ(outcome.error, c.outcome.error) << c.name;
    EXPECT_EQ(waits.waits, c.waits) << c.name;
    EXPECT_EQ(ends_asked(server.service(), asked_before), c.ends) << c.name;
  }
}

// A wrong key gets a 401, which must come back as an api error whose detail nowhere holds the key
// that was sent.
TEST(DatabentoGet, AWrongKeyIsApi401AndNamedNowhere) {
  FakeDatabentoServer server(small_market(kJan2, 1));
  RecordedWaits waits;
  const Outcome outcome = get(fetcher_for(server, waits, "wrong-secret-key"));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->kind, DatabentoError::Kind::api);
  EXPECT_EQ(outcome.error->status, 401);
  EXPECT_EQ(outcome.error->detail.find("wrong-secret-key"), std::string::npos);
}

// The body of a failed answer is read before its status is weighed: when it cannot be read,
// the call ends unreachable, even on a status that would be waited for and sent again.
TEST(DatabentoGet, AnUnreadableErrorBodyIsUnreachableWithoutRetry) {
  FakeDatabentoServer server(small_market(kJan2, 1));
  // The three statuses cover each path a readable body would take: busy (waited on and resent),
  // not found, and the no-data status 422.
  for (const std::uint16_t status : {503, 404, 422}) {
    const std::size_t asked_before = server.service().requests().size();
    // The detail's text says no data, but its bytes are not valid UTF-8, so the status is never
    // weighed.
    server.service().script({{status, std::string("{\"detail\":\"no data \xC3\"}")}});
    RecordedWaits waits;
    const Outcome outcome = get(fetcher_for(server, waits));
    EXPECT_EQ(outcome.error,
              DatabentoError::unreachable(server.base_url() + "/v0/timeseries.get_range",
                                          "response body is not valid UTF-8"))
        << status;
    EXPECT_TRUE(waits.waits.empty()) << status;
    // Exactly one new request per status shows nothing was sent again.
    EXPECT_EQ(server.service().requests().size(), asked_before + 1) << status;
  }
}

// The server lives only in the inner block, so its port is closed by the time get runs.
TEST(DatabentoGet, AClosedPortIsUnreachableWithoutRetry) {
  std::string url;
  {
    FakeDatabentoServer gone(small_market(kJan2, 1));
    url = gone.base_url();
  }
  RecordedWaits waits;
  // Built directly, not through fetcher_for, since no server is left to take the URL from.
  const DatabentoFetcher fetcher("db-test-key", url, "OPRA.PILLAR", new_http_client(),
                                 waits.sleeper());
  const Outcome outcome = get(fetcher);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->kind, DatabentoError::Kind::unreachable);
  EXPECT_EQ(outcome.error->url, url + "/v0/timeseries.get_range");
  // The cause text comes from the HTTP client; the test looks only for "refused" in it.
  EXPECT_NE(outcome.error->cause.find("refused"), std::string::npos) << outcome.error->cause;
  EXPECT_TRUE(waits.waits.empty());
}

// An error body is read only as far as its detail needs: a small body that decodes to far more
// fails at the limit of 1 MiB, once, whatever encoding made it small.
TEST(DatabentoGet, ARefusalsBodyOverItsLimitFailsOnce) {
  // Bombs sized 3 << 29 (1.5 GiB) and 256 << 20 (256 MiB), both far past the 1 MiB limit.
  const std::string zstd = testing::zstd_bomb(std::uint64_t{3} << 29);
  const std::string gzip = testing::gzip_bomb(std::uint64_t{256} << 20);
  struct Case {
    std::uint16_t status;
    std::string encoding;
    const std::string* body;
  };
  const std::vector<Case> cases = {
      {400, "zstd", &zstd}, {400, "", &zstd}, {400, "gzip", &gzip}, {429, "gzip", &gzip}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.encoding);
    // A fresh loopback server per case answers every POST to get_range with the case's status,
    // header and body.
    testing::LoopbackServer service;
    service.post("/v0/timeseries.get_range", [&](const auto&, auto& res) {
      res.status = c.status;
      if (!c.encoding.empty()) res.set_header("Content-Encoding", c.encoding);
      res.set_content(*c.body, "application/octet-stream");
    });
    service.start();
    RecordedWaits waits;
    const DatabentoFetcher fetcher("db-test-key", service.url(""), "OPRA.PILLAR", new_http_client(),
                                   waits.sleeper());
    // Watches peak memory across the call. Growth under 64 MiB shows the bomb was never decoded
    // whole.
    const testing::PeakMemoryWatch memory;
    const Outcome outcome = get(fetcher);
    EXPECT_LT(memory.growth_bytes(), std::uint64_t{64} << 20);
    EXPECT_EQ(outcome.error,
              DatabentoError::unreachable(service.url("/v0/timeseries.get_range"),
                                          "response body is over the limit of 1 MiB"));
    // One request and no waits: the limit failure ends the call at once, even on 429.
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_TRUE(waits.waits.empty());
  }
}

}  // namespace
}  // namespace kestrune
