/*
 * Runs the real command table against fakes (a ThetaData Terminal serving v3 and v2 on loopback
 * ports, a port that refuses connections, and a Databento server) and checks what load_chain
 * stores, reports and answers. Each test builds its own temporary data folder and FakeHost, with
 * Endpoints aimed at those fakes. expected_counts derives the summary numbers from a fake market's
 * snapshots, and counts_of reads the same fields from a reply, so the two compare as Counts
 * values. The Databento fixture also writes data-settings.json to control whether a key is
 * present.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/command_error.hpp"
#include "app/data_settings.hpp"
#include "app/tests/cache_fixture.hpp"
#include "app/tests/fake_host.hpp"
#include "app/tests/loader_fixture.hpp"
#include "databento/testing/fake_databento_server.hpp"
#include "feed/basic_authorization.hpp"
#include "feed/testing/loopback_ports.hpp"
#include "thetadata/terminal_endpoints.hpp"
#include "thetadata/testing/fake_terminal.hpp"

namespace kestrune {
namespace {

using testing::batch_message;
using testing::chain_request;
using testing::FakeHost;
using testing::FakeReply;
using testing::FakeRule;
using testing::FakeTerminal;
using testing::FakeTerminalOptions;
using testing::fill_series;
using testing::kJan8;
using testing::load_args;
using testing::market;
using testing::parsed;
using testing::RefusingPort;
using testing::Reply;
using testing::TempFolder;
using testing::tree;

// Source descriptor for loads served by Databento.
constexpr std::string_view kDatabento = R"({"vendor":"databento"})";

// What a summary should count of the snapshots of [start, end] cut to max_dte days.
struct Counts {
  std::uint64_t bars = 0;
  std::uint64_t quotes = 0;
  std::uint64_t expiries = 0;
  // first and last are {date, minute_et} objects for the earliest and latest snapshots in the
  // window.
  json::Value first;
  json::Value last;
  // Defaulted equality lets EXPECT_EQ compare a whole summary field by field.
  friend bool operator==(const Counts&, const Counts&) = default;
};

// Walks the market in order, so first is the earliest in-window snapshot and last the latest.
// Every in-window snapshot is one bar, a quote counts only within max_dte days, and the set
// removes duplicate expiries.
Counts expected_counts(const std::vector<ChainSnapshot>& market, const ChainRequest& request) {
  Counts counts;
  std::set<std::int32_t> expiries;
  const ChainSnapshot* first = nullptr;
  const ChainSnapshot* last = nullptr;
  for (const ChainSnapshot& snapshot : market) {
    if (snapshot.day < request.start || snapshot.day > request.end) continue;
    if (first == nullptr) first = &snapshot;
    last = &snapshot;
    ++counts.bars;
    for (const OptionQuote& quote : snapshot.quotes) {
      // The subtraction is done in int64 so it cannot overflow int32. For example, an expiry 12
      // days out with max_dte 10 is skipped.
      if (std::int64_t{quote.expiry} - snapshot.day > request.max_dte) continue;
      ++counts.quotes;
      expiries.insert(quote.expiry);
    }
  }
  counts.expiries = expiries.size();
  // time reads through its pointer, so callers pass windows that hold at least one snapshot.
  const auto time = [](const ChainSnapshot* snapshot) {
    return parsed("{\"date\":" + std::to_string(snapshot->day) +
                  ",\"minute_et\":" + std::to_string(snapshot->minute) + "}");
  };
  counts.first = time(first);
  counts.last = time(last);
  return counts;
}

// Each find is dereferenced, so the reply must be a successful summary.
Counts counts_of(const Reply& reply) {
  const json::Value summary = parsed(reply.text);
  return {summary.find("bars")->as_u64(), summary.find("quotes")->as_u64(),
          summary.find("expiries")->as_u64(), *summary.find("first"), *summary.find("last")};
}

// The source object of a summary: pulled_from, days_cached and days_pulled.
json::Value report_of(const Reply& reply) {
  return *parsed(reply.text).find("source");
}

// Collects the message texts in order without checking their channel.
std::vector<std::string> texts(const Reply& reply) {
  std::vector<std::string> messages;
  for (const auto& [channel, text] : reply.channel_messages) messages.push_back(text);
  return messages;
}

// A five-session fake market from kJan8 with three strikes on each side.
FakeTerminalOptions week_of_jan8() {
  FakeTerminalOptions options;
  options.market.start_date = kJan8;
  options.market.sessions = 5;
  options.market.strikes_each_side = 3;
  return options;
}

// Small enough for the Terminal fetcher to take eight days at once.
ChainRequest terminal_request(std::int32_t start, std::int32_t end) {
  ChainRequest request = chain_request(start, end);
  // The same cap also drives the quote filter in expected_counts.
  request.max_dte = 10;
  return request;
}

// The Databento URL is left empty because these tests reach only the Terminal ports.
Endpoints terminal_at(std::uint16_t v3_port, std::uint16_t v2_port) {
  return Endpoints{
      .databento_base_url = "", .terminal_v3_port = v3_port, .terminal_v2_port = v2_port};
}

TEST(LoadChainSources, TheTerminalFillsTheWindowThroughEitherVersion) {
  for (const char* version : {"v3", "v2"}) {
    SCOPED_TRACE(version);
    TempFolder data;
    FakeTerminal terminal(week_of_jan8());
    FakeHost host(data.path(), command_table(),
                  terminal_at(terminal.v3().port(), terminal.v2().port()));
    const ChainRequest request = terminal_request(kJan8, kJan8 + 6);
    const std::string source = std::string(R"({"vendor":"theta","version":")") + version + "\"}";

    const Reply reply = host.call("load_chain", load_args(source, request));

    ASSERT_TRUE(reply.ok) << json::to_text(reply.rejection);
    // All seven days of the window are reported, although the market has five sessions. The first
    // message has done 0, then each day adds one with done 1 to 7 and that day's date.
    std::vector<std::string> expected{batch_message(0, 7, kJan8)};
    for (int day = 0; day < 7; ++day) expected.push_back(batch_message(day + 1, 7, kJan8 + day));
    EXPECT_EQ(texts(reply), expected);
    EXPECT_EQ(counts_of(reply), expected_counts(terminal.market().snapshots(), request));
    EXPECT_EQ(report_of(reply),
              parsed(R"({"pulled_from":{"vendor":"theta","version":")" + std::string(version) +
                     R"("},"days_cached":0,"days_pulled":7})"));
    const TerminalVersion other =
        std::string_view(version) == "v3" ? TerminalVersion::v2 : TerminalVersion::v3;
    // Only the chosen version's server was contacted; the other received no requests.
    EXPECT_TRUE(terminal.server(other).targets().empty());
  }
}

// The underlying symbol reaches the Terminal as it is, whatever URLs make of its characters;
// a control character is refused before anything is sent.
TEST(LoadChainSources, UnderlyingSymbolsReachTheTerminalExactlyOrAreRefused) {
  struct Case {
    std::string symbol;
    bool loads;
  };
  // Symbols containing &, space, /, #, %, + or non-ASCII letters must load and be echoed back. A
  // NUL (built with an explicit length so the literal is not cut short), a newline or DEL must be
  // refused before either server sees a request.
  const std::vector<Case> cases = {
      {"SPX&symbol=QQQ", true}, {"BRK B", true},
      {"BRK/B", true},          {"A#B", true},
      {"100%", true},           {"A+B", true},
      {"\u00c4\u00d6X", true},  {std::string("A\0B", 3), false},
      {"SPX\n", false},         {"SPX\x7F", false},
  };
  for (const Case& c : cases) {
    for (const char* version : {"v3", "v2"}) {
      SCOPED_TRACE(::testing::PrintToString(c.symbol) + " " + version);
      TempFolder data;
      FakeTerminalOptions options = week_of_jan8();
      // The fake Terminal is given the same symbol that the request carries.
      options.symbol = c.symbol;
      FakeTerminal terminal(options);
      FakeHost host(data.path(), command_table(),
                    terminal_at(terminal.v3().port(), terminal.v2().port()));
      ChainRequest request = terminal_request(kJan8, kJan8 + 1);
      request.underlying.symbol = c.symbol;
      const std::string source = std::string(R"({"vendor":"theta","version":")") + version + "\"}";

      const Reply reply = host.call("load_chain", load_args(source, request));

      if (c.loads) {
        ASSERT_TRUE(reply.ok) << json::to_text(reply.rejection);
        EXPECT_EQ(counts_of(reply), expected_counts(terminal.market().snapshots(), request));
        EXPECT_EQ(parsed(reply.text).find("underlying")->as_string(), c.symbol);
      } else {
        ASSERT_FALSE(reply.ok);
        EXPECT_EQ(reply.rejection,
                  parsed(R"({"detail":{"detail":"the underlying symbol holds a control )"
                         R"(character","error":"request"},"error":"theta"})"))
            << json::to_text(reply.rejection);
        EXPECT_TRUE(terminal.v3().targets().empty());
        EXPECT_TRUE(terminal.v2().targets().empty());
      }
    }
  }
}

TEST(LoadChainSources, ADayTheTerminalRefusesEndsTheLoadAndAReloadFetchesOnlyWhatIsMissing) {
  TempFolder data;
  FakeTerminal terminal(week_of_jan8());
  FakeHost host(data.path(), command_table(),
                terminal_at(terminal.v3().port(), terminal.v2().port()));
  // The v3 quote history request for kJan8 + 2 is answered with status 470 and the text "terminal
  // busy", which surfaces as a theta api error with that text. The reload below gets that day, so
  // the refusal applies once.
  terminal.v3().add(FakeRule{"/v3/option/history/quote",
                             "date=" + terminal_date_text(kJan8 + 2),
                             1,
                             FakeReply{470, "terminal busy", "text/plain", false},
                             {},
                             {}});
  const ChainRequest request = terminal_request(kJan8, kJan8 + 5);
  const json::Value args = load_args(R"({"vendor":"theta","version":"v3"})", request);

  const Reply failed = host.call("load_chain", args);

  EXPECT_EQ(
      failed.rejection,
      to_invoke_error(CommandError::theta(TerminalError::api(470, "GENERAL", "terminal busy"))));
  // The two days before the refused one stay stored in the five-minute series even though the load
  // failed and no chain became current.
  const std::vector<std::string> stored = {"20240108.parquet", "20240109.parquet"};
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(data / "chains/SPXW/5m")) {
    files.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no set order, so the names are sorted before comparing.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, stored);
  EXPECT_EQ(host.call("loaded_chain").text, "null");

  const Reply reload = host.call("load_chain", args);
  ASSERT_TRUE(reload.ok) << json::to_text(reload.rejection);
  // The reload reads the two stored days and pulls the other four of the six-day window.
  EXPECT_EQ(report_of(reload),
            parsed(R"({"pulled_from":{"vendor":"theta","version":"v3"},"days_cached":2,
                       "days_pulled":4})"));
  EXPECT_EQ(counts_of(reload), expected_counts(terminal.market().snapshots(), request));
}

TEST(LoadChainSources, AStoppedTerminalMattersOnlyWhenDaysAreMissing) {
  TempFolder data;
  // Both Terminal ports point at a port that refuses connections.
  const RefusingPort stopped;
  FakeHost host(data.path(), command_table(), terminal_at(stopped.port(), stopped.port()));
  const ChainRequest request = terminal_request(kJan8, kJan8 + 2);
  const json::Value args = load_args(R"({"vendor":"theta","version":"v3"})", request);
  const std::vector<ChainSnapshot> source = market(kJan8, 3);
  // Only the first two days are cached, with the request's max_dte, so the third day must be
  // fetched.
  fill_series(data.path(), SeriesKey{"SPXW", 5}, source, kJan8, kJan8 + 1, request.max_dte);

  const Reply missing = host.call("load_chain", args);
  ASSERT_FALSE(missing.ok);
  // The rejection is nested: theta outside, unreachable inside, with a url on the stopped loopback
  // port.
  EXPECT_EQ(missing.rejection.find("error")->as_string(), "theta");
  const json::Value* lower = missing.rejection.find("detail");
  EXPECT_EQ(lower->find("error")->as_string(), "unreachable");
  EXPECT_TRUE(lower->find("detail")->find("url")->as_string().starts_with(
      "http://127.0.0.1:" + std::to_string(stopped.port()) + "/"));
  // Progress announced the one missing day before the connection failed.
  EXPECT_EQ(texts(missing), std::vector<std::string>{batch_message(0, 1, kJan8 + 2)});

  // Once the last day is cached, the stopped Terminal no longer matters: no progress, pulled_from
  // is null and three days are cached.
  fill_series(data.path(), SeriesKey{"SPXW", 5}, source, kJan8 + 2, kJan8 + 2, request.max_dte);
  const Reply complete = host.call("load_chain", args);
  ASSERT_TRUE(complete.ok) << json::to_text(complete.rejection);
  EXPECT_TRUE(complete.channel_messages.empty());
  EXPECT_EQ(report_of(complete), parsed(R"({"pulled_from":null,"days_cached":3,"days_pulled":0})"));
}

// Each test gets a fresh folder, a fake Databento server with two one-minute sessions, and a host
// whose Databento base URL points at that server.
class LoadChainDatabento : public ::testing::Test {
 protected:
  static FakeDatabentoOptions two_days() {
    FakeDatabentoOptions options;
    options.market.start_date = kJan8;
    options.market.sessions = 2;
    options.market.bar_minutes = 1;
    options.market.strikes_each_side = 2;
    options.market.expiries_ahead = 2;
    return options;
  }

  // Truncates and rewrites the settings file, putting key_json in as raw JSON, so it can be a
  // quoted string, an empty string or null.
  void save_key(std::string_view key_json) {
    std::ofstream(data / "data-settings.json")
        << "{\"databento_key\": " << key_json << ", \"databento_serves_opra\": true}";
  }

  Reply load(const ChainRequest& request) {
    return host.call("load_chain", load_args(kDatabento, request));
  }

  TempFolder data;
  // service is declared before host because host's endpoints read service.base_url() during
  // construction.
  FakeDatabentoServer service{two_days()};
  FakeHost host{data.path(), command_table(),
                Endpoints{.databento_base_url = service.base_url(),
                          .terminal_v3_port = kTerminalV3Port,
                          .terminal_v2_port = kTerminalV2Port}};
};

TEST_F(LoadChainDatabento, WithAKeyTheDaysFillTheOneMinuteSeriesAndTheChainIsThinned) {
  save_key("\"db-test-key\"");
  const ChainRequest request = chain_request(kJan8, kJan8 + 1);

  const Reply reply = load(request);

  ASSERT_TRUE(reply.ok) << json::to_text(reply.rejection);
  // At one day per batch, each day gets a message with done before it and one with done after it.
  EXPECT_EQ(texts(reply), (std::vector<std::string>{
                              batch_message(0, 2, kJan8), batch_message(1, 2, kJan8),
                              batch_message(1, 2, kJan8 + 1), batch_message(2, 2, kJan8 + 1)}));
  // Databento days go into the one-minute series, and no five-minute folder is created.
  EXPECT_TRUE(std::filesystem::exists(data / "chains/SPXW/1m/20240108.parquet"));
  EXPECT_TRUE(std::filesystem::exists(data / "chains/SPXW/1m/20240109.parquet"));
  EXPECT_FALSE(std::filesystem::exists(data / "chains/SPXW/5m"));
  const SnapshotList chain =
      host.state().current_chain.read([](const auto& current) { return current->snapshots; });
  // The current chain is thinned to the five-minute grid, so its size equals the number of source
  // snapshots on that grid.
  std::uint64_t on_grid = 0;
  for (const ChainSnapshot& snapshot : service.service().market().snapshots()) {
    on_grid += (snapshot.minute - 570) % 5 == 0;
  }
  EXPECT_EQ(chain->size(), on_grid);
  for (const ChainSnapshot& snapshot : *chain) EXPECT_EQ((snapshot.minute - 570) % 5, 0);
  EXPECT_EQ(report_of(reply),
            parsed(R"({"pulled_from":{"vendor":"databento"},"days_cached":0,"days_pulled":2})"));

  const std::vector<FakeRequest> requests = service.service().requests();
  ASSERT_FALSE(requests.empty());
  // The key travels only in the basic Authorization header, never in the body or path, and the
  // reply does not echo it.
  for (const FakeRequest& sent : requests) {
    EXPECT_EQ(sent.authorization, basic_authorization("db-test-key"));
    EXPECT_EQ(sent.body.find("db-test-key"), std::string::npos);
    EXPECT_EQ(sent.path.find("db-test-key"), std::string::npos);
  }
  EXPECT_EQ(reply.text.find("db-test-key"), std::string::npos);
}

TEST_F(LoadChainDatabento, AKeyTheServiceRefusesStaysOutOfTheAnswer) {
  // Both a wrong key and an empty one get an api error from the service, and the wrong key's text
  // appears nowhere in the rejection.
  for (const char* key : {"\"db-wrong-key\"", "\"\""}) {
    SCOPED_TRACE(key);
    save_key(key);
    const Reply reply = load(chain_request(kJan8, kJan8 + 1));
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.rejection.find("error")->as_string(), "databento");
    EXPECT_EQ(reply.rejection.find("detail")->find("error")->as_string(), "api");
    EXPECT_EQ(json::to_text(reply.rejection).find("db-wrong-key"), std::string::npos);
  }
}

TEST_F(LoadChainDatabento, WithoutAKeyOnlyACompleteCacheLoads) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 1);
  for (const char* settings : {"", "null"}) {
    SCOPED_TRACE(settings);
    // An empty entry leaves no settings file at all, while "null" writes a null key; both count as
    // having no key.
    if (*settings != '\0') save_key(settings);
    const auto before = tree(data.path());

    const Reply reply = load(request);

    // With the window uncached, the rejection states how many days are missing, and nothing is
    // sent, written or reported.
    EXPECT_EQ(reply.rejection,
              to_invoke_error(CommandError::databento(DatabentoError::request(
                  "no Databento API key is saved on this machine, and 2 days of this window are "
                  "not in the cache"))));
    EXPECT_TRUE(reply.channel_messages.empty());
    EXPECT_EQ(tree(data.path()), before);
  }
  EXPECT_TRUE(service.service().requests().empty());

  // Once the window is cached, it loads with no key.
  fill_series(data.path(), SeriesKey{"SPXW", 5}, market(kJan8, 2), kJan8, kJan8 + 1);
  const Reply complete = load(request);
  ASSERT_TRUE(complete.ok) << json::to_text(complete.rejection);
  EXPECT_EQ(report_of(complete), parsed(R"({"pulled_from":null,"days_cached":2,"days_pulled":0})"));
}

TEST_F(LoadChainDatabento, SettingsThatDoNotReadAnswerKindSettingsWithoutWaitingForTheLoadLock) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 1);
  fill_series(data.path(), SeriesKey{"SPXW", 5}, market(kJan8, 2), kJan8, kJan8 + 1);
  const std::filesystem::path settings = data / "data-settings.json";
  struct Case {
    const char* name;
    std::function<void()> write;
    SettingsError::Kind kind;
  };
  // Each case writes settings that read_data_settings rejects: an empty file and one with a
  // byte-order mark are malformed, and a folder is an io error.
  const std::vector<Case> cases = {
      {"empty", [&] { std::ofstream{settings}; }, SettingsError::Kind::malformed},
      {"byte-order mark",
       [&] { std::ofstream(settings) << "\xef\xbb\xbf{\"databento_key\": null}"; },
       SettingsError::Kind::malformed},
      {"a folder", [&] { std::filesystem::create_directory(settings); }, SettingsError::Kind::io},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(settings);
    c.write();
    const auto read = read_data_settings(settings);
    ASSERT_FALSE(read.has_value());
    ASSERT_EQ(read.error().kind, c.kind);
    // The test sets the cancel flag and holds load_lock as a running load would. The load still
    // answers the settings error at once, so it reads settings before taking the lock, and it
    // leaves the flag set.
    host.state().cancel_flag->store(true);
    const std::lock_guard running_load(*host.state().load_lock);

    const Reply reply = load(request);

    EXPECT_EQ(reply.rejection, to_invoke_error(CommandError::settings(read.error())));
    EXPECT_TRUE(host.state().cancel_flag->load());
  }
  // None of the failed attempts made a chain current.
  EXPECT_EQ(host.call("loaded_chain").text, "null");
}

TEST_F(LoadChainDatabento, ALoadIssuedWhileAnotherHoldsTheLoadLockAnswersOnceItIsFree) {
  fill_series(data.path(), SeriesKey{"SPXW", 5}, market(kJan8, 2), kJan8, kJan8 + 1);
  // Holding load_lock stands in for a running load, so the delivered call must stay unanswered
  // until the lock is released.
  std::unique_lock running_load(*host.state().load_lock);
  const std::uint64_t id =
      host.deliver("load_chain", load_args(kDatabento, chain_request(kJan8, kJan8 + 1)));
  EXPECT_FALSE(host.answered_now(id));
  running_load.unlock();
  EXPECT_TRUE(host.wait(id).ok);
}

}  // namespace
}  // namespace kestrune
