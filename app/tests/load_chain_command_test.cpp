/*
 * Drives load_chain through a fake host with scripted fetchers and checks four things: the
 * progress messages sent, the summary answered, which chain ends up current, and how cancels,
 * faults, source errors and a second concurrent load end. The fixture points
 * testing::scripted_sources at its own ScriptedSources for its whole lifetime. Each load lends its
 * fetcher, and an optional release gate, to those sources just before the host delivers the
 * command. The table runs load_chain and clear_cached_series on the pool and the other two
 * commands on the main thread, so a cancel or a read of the current chain can be issued while a
 * load is held at a gate.
 */
#include "app/load_chain.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/command_error.hpp"
#include "app/commands.hpp"
#include "app/loaded_chain_json.hpp"
#include "app/tests/cache_fixture.hpp"
#include "app/tests/fake_host.hpp"
#include "app/tests/lent_fetcher.hpp"
#include "app/tests/loader_fixture.hpp"
#include "app/tests/scripted_fetcher.hpp"

namespace kestrune {
namespace {

using testing::as_read_back;
using testing::batch_message;
using testing::chain_request;
using testing::FakeHost;
using testing::FetchGate;
using testing::fill_series;
using testing::kJan8;
using testing::load_args;
using testing::market;
using testing::parsed;
using testing::Reply;
using testing::ScriptedFetcher;
using testing::ScriptedSources;
using testing::TempFolder;
using testing::tree;

// load_chain is bound to the scripted handler, while loaded_chain, cancel_load and
// clear_cached_series use the app's own command functions.
constexpr auto kScriptedTable = std::to_array<CommandEntry>({
    {"load_chain", RunsOn::pool, testing::scripted_load_chain},
    {"loaded_chain", RunsOn::main_thread, loaded_chain_command},
    {"cancel_load", RunsOn::main_thread, cancel_load_command},
    {"clear_cached_series", RunsOn::pool, clear_cached_series_command},
});

// Source descriptors passed as the load's source argument: kTheta is the default for deliver_load
// and load, and kCache is used with a null fetcher for loads served only from the cache.
constexpr std::string_view kTheta = R"({"vendor":"theta","version":"v3"})";
constexpr std::string_view kCache = R"({"vendor":"cache"})";

// A day message has the same shape as a batch message.
std::string day_message(std::uint64_t done, std::uint64_t total, std::int32_t date) {
  // In the expected lists below, a batch message carries the days done before a batch and the
  // batch's first date, and a day message carries the count after that day and the day's date.
  return batch_message(done, total, date);
}

// Each test gets its own temporary data folder, a FakeHost over it using kScriptedTable, and a
// ScriptedSources that the constructor publishes.
class LoadChainCommand : public ::testing::Test {
 protected:
  // Publishing happens before any load is delivered, and the destructor clears the pointer so
  // nothing can reach the sources after they are destroyed.
  LoadChainCommand() { testing::scripted_sources = &sources; }
  ~LoadChainCommand() override { testing::scripted_sources = nullptr; }

  // Lends the fetcher (null for a cache-only load) and the release gate, then delivers without
  // waiting and returns the call id, so the test can act while the load is in flight.
  std::uint64_t deliver_load(ScriptedFetcher* fetcher, const ChainRequest& request,
                             std::string_view source = kTheta, FetchGate* release = nullptr) {
    sources.lend(fetcher, release);
    return host.deliver("load_chain", load_args(source, request));
  }

  Reply load(ScriptedFetcher* fetcher, const ChainRequest& request,
             std::string_view source = kTheta) {
    return host.wait(deliver_load(fetcher, request, source));
  }

  // Text of the loaded_chain answer; it is "null" while no load has succeeded, as the fault test
  // checks.
  std::string current() { return host.call("loaded_chain").text; }

  // The messages on the progress channel, in order.
  static std::vector<std::string> progress(const Reply& reply) {
    std::vector<std::string> texts;
    // Every message must arrive on channel 1; a mismatch fails the test but the text is still
    // collected.
    for (const auto& [channel, text] : reply.channel_messages) {
      EXPECT_EQ(channel, 1u);
      texts.push_back(text);
    }
    return texts;
  }

  // The summary the window of `request` gives when read back from `source`'s snapshots.
  static std::string summary_of(const std::vector<ChainSnapshot>& source,
                                const ChainRequest& request, LoadReport report) {
    // Builds the expected text the way a load does: the window's snapshots go through
    // as_read_back, make_loaded_chain wraps them, and only the summary is rendered, so the result
    // compares directly with reply.text.
    return loaded_chain_summary_json(make_loaded_chain(request.option_root,
                                                       request.underlying.symbol,
                                                       as_read_back(source, request), report)
                                         .summary);
  }

  // Declaration order matters: members are built as sources, data, host, because host needs data's
  // path, and they are destroyed in reverse, so host goes before the sources it draws from.
  ScriptedSources sources;
  TempFolder data;
  FakeHost host{data.path(), kScriptedTable};
};

TEST_F(LoadChainCommand, ProgressReachesThePageBeforeTheSummaryAndTheChainBecomesCurrent) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 4);
  const std::vector<ChainSnapshot> source = market(kJan8, 5);
  ScriptedFetcher fetcher(source);
  // With two days per batch, the five days come in batches of two, two and one, so done runs 0,1,2
  // then 2,3,4 then 4,5.
  fetcher.parallel = 2;

  const Reply reply = load(&fetcher, request);

  ASSERT_TRUE(reply.ok) << json::to_text(reply.rejection);
  EXPECT_EQ(progress(reply), (std::vector<std::string>{
                                 batch_message(0, 5, kJan8), day_message(1, 5, kJan8),
                                 day_message(2, 5, kJan8 + 1), batch_message(2, 5, kJan8 + 2),
                                 day_message(3, 5, kJan8 + 2), day_message(4, 5, kJan8 + 3),
                                 batch_message(4, 5, kJan8 + 4), day_message(5, 5, kJan8 + 4)}));
  // LoadReport lists days cached then days pulled: here none cached and all five pulled.
  EXPECT_EQ(reply.text, summary_of(source, request, LoadReport{fetcher.source, 0, 5}));
  EXPECT_EQ(current(), reply.text);
  // One load means one release, and the fetcher was released while the load lock was free.
  EXPECT_EQ(sources.released_with_lock_free(), std::vector<bool>{true});
}

TEST_F(LoadChainCommand, AWindowOfWeekendDaysLoadsAnEmptyChainThatBecomesCurrent) {
  ScriptedFetcher filler(market(kJan8, 2));
  // A prior non-empty load makes the replacement by an empty chain visible.
  ASSERT_TRUE(load(&filler, chain_request(kJan8, kJan8 + 1)).ok);
  ScriptedFetcher fetcher;

  const Reply reply = load(&fetcher, chain_request(kJan8 - 2, kJan8 - 1));

  ASSERT_TRUE(reply.ok);
  // A window with no snapshots gives zero counts and null first, last and spot, yet still reports
  // both days as pulled.
  EXPECT_EQ(parsed(reply.text),
            parsed(R"({"option_root":"SPXW","underlying":"SPX","bars":0,"quotes":0,"expiries":0,
                       "first":null,"last":null,"spot":null,"source":{"pulled_from":
                       {"vendor":"theta","version":"v3"},"days_cached":0,"days_pulled":2}})"));
  EXPECT_EQ(current(), reply.text);
}

TEST_F(LoadChainCommand, TheCacheAloneServesACompleteWindowAndRefusesAnIncompleteOne) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 4);
  const std::vector<ChainSnapshot> source = market(kJan8, 5);
  // Fills the five-minute series for all five days, so a cache-only load with no fetcher can serve
  // the window.
  fill_series(data.path(), SeriesKey{"SPXW", 5}, source, kJan8, kJan8 + 4);

  const Reply complete = load(nullptr, request, kCache);
  ASSERT_TRUE(complete.ok);
  EXPECT_TRUE(complete.channel_messages.empty());
  EXPECT_EQ(complete.text, summary_of(source, request, LoadReport{std::nullopt, 5, 0}));

  // Removing one day leaves a gap. The cache-only source then refuses with no_source, sends no
  // progress and writes nothing, and the complete chain stays current.
  std::filesystem::remove(*day_file_path(data.path(), SeriesKey{"SPXW", 5}, kJan8 + 2));
  const auto before = tree(data.path());
  const Reply incomplete = load(nullptr, request, kCache);
  EXPECT_EQ(incomplete.rejection, to_invoke_error(CommandError::no_source()));
  EXPECT_TRUE(incomplete.channel_messages.empty());
  EXPECT_EQ(tree(data.path()), before);
  EXPECT_EQ(current(), complete.text);
}

TEST_F(LoadChainCommand, ACancelWhileADayIsHeldEndsTheLoadAndTheEarlierChainStays) {
  ScriptedFetcher filler(market(kJan8, 2));
  const Reply earlier = load(&filler, chain_request(kJan8, kJan8 + 1));
  ASSERT_TRUE(earlier.ok);
  const std::int32_t monday = kJan8 + 7;
  FetchGate held;
  ScriptedFetcher fetcher(market(monday, 5));
  // The third day's fetch blocks at this gate, so cancel_load arrives while that day is held.
  fetcher.scripts[monday + 2].gate = &held;

  const std::uint64_t id = deliver_load(&fetcher, chain_request(monday, monday + 4));
  held.wait_until_reached();
  EXPECT_EQ(host.call("cancel_load").text, "null");
  held.open();
  const Reply reply = host.wait(id);

  EXPECT_EQ(reply.rejection, parsed(R"({"error":"cancelled"})"));
  // At one day per batch, the held day still completes and the next batch is announced, but the
  // load ends before the fourth day is reported.
  EXPECT_EQ(progress(reply), (std::vector<std::string>{
                                 batch_message(0, 5, monday), day_message(1, 5, monday),
                                 batch_message(1, 5, monday + 1), day_message(2, 5, monday + 1),
                                 batch_message(2, 5, monday + 2), day_message(3, 5, monday + 2),
                                 batch_message(3, 5, monday + 3)}));
  EXPECT_EQ(current(), earlier.text);
  // Both the earlier load and the cancelled one released their fetcher with the lock free.
  EXPECT_EQ(sources.released_with_lock_free(), (std::vector<bool>{true, true}));
}

TEST_F(LoadChainCommand, AFaultAnswersInternalAndTheNextLoadRuns) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 2);
  const std::vector<ChainSnapshot> source = market(kJan8, 3);
  ScriptedFetcher faulty(source);
  // The second day faults. This becomes an internal error naming the command and the day, and no
  // chain becomes current.
  faulty.scripts[kJan8 + 1].fault = true;

  const Reply fault = load(&faulty, request);

  EXPECT_EQ(fault.rejection,
            to_invoke_error(CommandError::internal(
                "command load_chain failed: fetch fault on day " + std::to_string(kJan8 + 1))));
  EXPECT_EQ(current(), "null");
  ScriptedFetcher fetcher(source);
  const Reply next = load(&fetcher, request);
  ASSERT_TRUE(next.ok);
  // The retry finds the first day cached and pulls the other two, so the faulted load kept what it
  // stored before the fault.
  EXPECT_EQ(next.text, summary_of(source, request, LoadReport{fetcher.source, 1, 2}));
  EXPECT_EQ(sources.released_with_lock_free(), (std::vector<bool>{true, true}));
}

TEST_F(LoadChainCommand, AnErrorOfTheSourceIsAnsweredUnchangedAndTheEarlierChainStays) {
  ScriptedFetcher filler(market(kJan8, 2));
  const Reply earlier = load(&filler, chain_request(kJan8, kJan8 + 1));
  const CommandError refusal = CommandError::databento(DatabentoError::request("no key"));
  const CommandError failure = CommandError::theta(TerminalError::api(470, "GENERAL", "down"));
  ScriptedFetcher refusing(market(kJan8 + 7, 3));
  // count_refusal makes one fetcher refuse with its error, while the other fails on kJan8 + 8.
  // Both errors reach the reply unchanged.
  refusing.count_refusal = refusal;
  ScriptedFetcher failing(market(kJan8 + 7, 3));
  failing.scripts[kJan8 + 8].error = failure;

  EXPECT_EQ(load(&refusing, chain_request(kJan8 + 7, kJan8 + 9)).rejection,
            to_invoke_error(refusal));
  EXPECT_EQ(load(&failing, chain_request(kJan8 + 7, kJan8 + 9)).rejection,
            to_invoke_error(failure));
  EXPECT_EQ(current(), earlier.text);
  EXPECT_EQ(sources.released_with_lock_free(), (std::vector<bool>{true, true, true}));
}

TEST_F(LoadChainCommand, ASecondLoadWaitsForTheFirstPullsNothingAndEndsCurrent) {
  const ChainRequest request = chain_request(kJan8, kJan8);
  FetchGate held;
  FetchGate second_released;
  ScriptedFetcher first_source(market(kJan8, 1));
  first_source.scripts[kJan8].gate = &held;
  ScriptedFetcher second_source(market(kJan8, 1));

  const std::uint64_t first = deliver_load(&first_source, request);
  held.wait_until_reached();
  const std::uint64_t second = deliver_load(&second_source, request, kTheta, &second_released);
  // Waiting until both loads have chosen their source puts the second load behind the first on
  // load_lock before the cancel is issued.
  sources.wait_until_chosen(2);
  // The first load is in its last batch, and the second clears the flag once it has the lock.
  EXPECT_EQ(host.call("cancel_load").text, "null");
  held.open();
  // The swaps run after load_lock is released, so the lock does not order them: the second
  // load swaps only once the first has answered, which it does after its swap.
  const Reply first_reply = host.wait(first);
  // Opening the second release only after the first reply makes the second swap come last, so its
  // chain is the one left current.
  second_released.open();
  const Reply second_reply = host.wait(second);

  ASSERT_TRUE(first_reply.ok);
  ASSERT_TRUE(second_reply.ok) << json::to_text(second_reply.rejection);
  EXPECT_EQ(parsed(first_reply.text).find("source")->find("days_pulled")->as_u64(), 1u);
  // The first load pulled the day. The second found it cached, so it pulled nothing, sent no
  // progress and never called its fetcher.
  EXPECT_EQ(parsed(second_reply.text).find("source")->find("days_pulled")->as_u64(), 0u);
  EXPECT_TRUE(second_reply.channel_messages.empty());
  EXPECT_TRUE(second_source.calls().empty());
  EXPECT_EQ(current(), second_reply.text);
}

TEST_F(LoadChainCommand, AfterClearingTheFiveMinuteSeriesTheOneMinuteSeriesServesItsWindow) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 2);
  const std::vector<ChainSnapshot> one_minute = market(kJan8, 3, 1);
  fill_series(data.path(), SeriesKey{"SPXW", 1}, one_minute, kJan8, kJan8 + 2);
  fill_series(data.path(), SeriesKey{"SPXW", 5}, market(kJan8, 3), kJan8, kJan8 + 2);
  // Clearing the five-minute series leaves only the one-minute one, which the load reads without
  // any fetch.
  ASSERT_TRUE(host.call("clear_cached_series", parsed(R"({"key":["SPXW",5]})")).ok);
  ScriptedFetcher fetcher;

  const Reply reply = load(&fetcher, request);

  ASSERT_TRUE(reply.ok);
  EXPECT_TRUE(fetcher.calls().empty());
  std::uint64_t on_grid = 0;
  // The loaded chain keeps only one-minute snapshots whose minute minus 570 is a multiple of five,
  // so the bar count equals this tally.
  for (const ChainSnapshot& snapshot : one_minute) on_grid += (snapshot.minute - 570) % 5 == 0;
  EXPECT_EQ(parsed(reply.text).find("bars")->as_u64(), on_grid);
  EXPECT_EQ(parsed(reply.text).find("source")->find("days_cached")->as_u64(), 3u);
}

}  // namespace
}  // namespace kestrune
