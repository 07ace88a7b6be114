#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/chain_loader.hpp"
#include "app/tests/loader_fixture.hpp"
#include "app/tests/scripted_fetcher.hpp"

namespace kestrune {
namespace {

using testing::as_read_back;
using testing::batch_message;
using testing::chain_request;
using testing::days_of;
using testing::FetchGate;
using testing::kJan8;
using testing::market;
using testing::ScriptedFetcher;

class ChainLoaderFailure : public testing::LoaderTest {
 protected:
  void expect_lock_free() {
    EXPECT_TRUE(load_lock.try_lock());
    load_lock.unlock();
  }

  bool data_folder_empty() const { return std::filesystem::is_empty(data.path()); }

  // Runs the load on a thread of its own, so the test can act while a fetch is held.
  std::future<std::expected<ChainLoad, CommandError>> load_async(const ChainRequest& request,
                                                                 ChainFetcher* fetcher) {
    return std::async(std::launch::async,
                      [this, request, fetcher] { return load(request, fetcher); });
  }
};

CommandError fetch_error(std::int32_t day) {
  return CommandError::databento(DatabentoError::api(503, "day " + std::to_string(day)));
}

bool ends_with_os_error(const std::string& cause) {
  return cause.find(" (os error ") != std::string::npos && cause.back() == ')';
}

TEST_F(ChainLoaderFailure, ARefusedRequestOrAnInvalidRootEndsTheLoadBeforeAnythingIsTouched) {
  struct Case {
    std::function<void(ChainRequest&)> change;
    CommandError error;
  };
  const std::string seventeen(17, 'A');
  const Case cases[] = {
      {[](ChainRequest& r) {
         r.end = r.start - 1;
         r.option_root = "spxw";
       },
       CommandError::request("end date precedes start date")},
      {[](ChainRequest& r) { r.interval_minutes = 7; },
       CommandError::request("interval of 7 minutes is not one of [1, 5, 10, 15, 30, 60]")},
      {[](ChainRequest& r) { r.session_end_minute = r.session_start_minute; },
       CommandError::request("session ends before it starts")},
      {[](ChainRequest& r) { r.option_root = "spxw"; },
       CommandError::store(StoreError::key("spxw is not an option root"))},
      {[](ChainRequest& r) { r.option_root = ""; },
       CommandError::store(StoreError::key(" is not an option root"))},
      {[&](ChainRequest& r) { r.option_root = seventeen; },
       CommandError::store(StoreError::key(seventeen + " is not an option root"))},
      {[](ChainRequest& r) { r.option_root = "../x"; },
       CommandError::store(StoreError::key("../x is not an option root"))},
      {[](ChainRequest& r) { r.option_root = "a/b"; },
       CommandError::store(StoreError::key("a/b is not an option root"))},
  };
  for (const Case& c : cases) {
    ChainRequest request = chain_request(kJan8, kJan8 + 2);
    c.change(request);
    ScriptedFetcher fetcher(market(kJan8, 3));
    cancel_flag = true;

    EXPECT_EQ(load(request, &fetcher), std::unexpected(c.error)) << request.option_root;

    EXPECT_TRUE(fetcher.calls().empty());
    EXPECT_TRUE(progress.texts().empty());
    EXPECT_TRUE(data_folder_empty());
    EXPECT_FALSE(cancel_flag);
    expect_lock_free();
  }
}

TEST_F(ChainLoaderFailure, ATruncatedDayFileIsRemovedAndOnlyThatDayFetchedAgain) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 2);
  const std::vector<ChainSnapshot> source = market(kJan8, 3);
  ScriptedFetcher filler(source);
  ASSERT_TRUE(load(request, &filler).has_value());
  std::filesystem::resize_file(day_file(kJan8 + 1), 10);

  ScriptedFetcher fetcher(source);
  auto loaded = load(request, &fetcher);

  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(fetcher.fetched_days(), std::vector<std::int32_t>{kJan8 + 1});
  EXPECT_EQ(loaded->report, (LoadReport{fetcher.source, 2, 1}));
  EXPECT_EQ(loaded->snapshots, as_read_back(source, request));
}

TEST_F(ChainLoaderFailure, TheEarliestFailedDayOfABatchEndsTheLoadAndTheDaysBeforeItStay) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 7);
  ScriptedFetcher fetcher(market(kJan8, 6));
  fetcher.parallel = 8;
  fetcher.scripts[kJan8 + 4].error = fetch_error(kJan8 + 4);
  fetcher.scripts[kJan8 + 1].error = fetch_error(kJan8 + 1);

  EXPECT_EQ(load(request, &fetcher), std::unexpected(fetch_error(kJan8 + 1)));

  EXPECT_EQ(fetcher.fetched_days().size(), 8u);
  EXPECT_EQ(files_in(5), std::vector<std::string>{day_file(kJan8).filename().string()});
  EXPECT_EQ(progress.texts(),
            (std::vector<std::string>{batch_message(0, 8, kJan8), batch_message(1, 8, kJan8)}));
  expect_lock_free();
}

TEST_F(ChainLoaderFailure, AFaultInADayThreadEndsTheLoadAfterItsBatchWithNothingOfItStored) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 2);
  ScriptedFetcher fetcher(market(kJan8, 3));
  fetcher.parallel = 3;
  fetcher.scripts[kJan8 + 1].fault = true;

  EXPECT_THROW(load(request, &fetcher), std::runtime_error);

  EXPECT_EQ(fetcher.finished_fetches(), 3);
  EXPECT_TRUE(files_in(5).empty());
  expect_lock_free();
  ScriptedFetcher next(market(kJan8, 3));
  EXPECT_TRUE(load(request, &next).has_value());
}

TEST_F(ChainLoaderFailure, ACancelStopsTheLoadBeforeItsNextBatch) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 4);
  const std::vector<ChainSnapshot> source = market(kJan8, 5);

  // Cancelled while day 3 is fetched: day 3 is still stored, the next batch is announced.
  FetchGate gate;
  ScriptedFetcher fetcher(source);
  fetcher.scripts[kJan8 + 2].gate = &gate;
  auto cancelled = load_async(request, &fetcher);
  gate.wait_until_reached();
  cancel_flag = true;
  gate.open();
  EXPECT_EQ(cancelled.get(), std::unexpected(CommandError::cancelled()));
  EXPECT_EQ(files_in(5).size(), 3u);
  EXPECT_EQ(progress.texts().back(), batch_message(3, 5, kJan8 + 3));
  expect_lock_free();

  // The next load clears the flag and takes up the rest.
  progress.clear();
  ScriptedFetcher rest(source);
  auto resumed = load(request, &rest);
  ASSERT_TRUE(resumed.has_value());
  EXPECT_EQ(rest.fetched_days(), (std::vector<std::int32_t>{kJan8 + 3, kJan8 + 4}));
  EXPECT_EQ(progress.texts().front(), batch_message(0, 2, kJan8 + 3));
  EXPECT_EQ(resumed->report, (LoadReport{rest.source, 3, 2}));
  EXPECT_EQ(resumed->snapshots, as_read_back(source, request));
}

TEST_F(ChainLoaderFailure, ACancelDuringTheLastBatchChangesNothingAndStaysSet) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 1);
  FetchGate gate;
  ScriptedFetcher fetcher(market(kJan8, 2));
  fetcher.scripts[kJan8 + 1].gate = &gate;
  auto loading = load_async(request, &fetcher);
  gate.wait_until_reached();
  cancel_flag = true;
  gate.open();

  auto loaded = loading.get();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->report.days_pulled, 2u);
  EXPECT_TRUE(cancel_flag);
}

TEST_F(ChainLoaderFailure, ACancelBeforeTheLoadIsCleared) {
  ScriptedFetcher fetcher(market(kJan8, 2));
  cancel_flag = true;
  EXPECT_TRUE(load(chain_request(kJan8, kJan8 + 1), &fetcher).has_value());
  EXPECT_FALSE(cancel_flag);
}

TEST_F(ChainLoaderFailure, ASeriesFolderThatCannotBeCreatedIsAStoreError) {
  // A regular file takes the root folder's place while the first day is fetched.
  FetchGate gate;
  ScriptedFetcher fetcher(market(kJan8, 2));
  fetcher.scripts[kJan8].gate = &gate;
  auto loading = load_async(chain_request(kJan8, kJan8 + 1), &fetcher);
  gate.wait_until_reached();
  std::filesystem::create_directories(data.path() / "chains");
  testing::write_text(data.path() / "chains" / "SPXW", "not a folder");
  gate.open();

  auto loaded = loading.get();
  ASSERT_FALSE(loaded.has_value());
  ASSERT_EQ(loaded.error().kind, CommandError::Kind::store);
  const auto& error = std::get<StoreError>(loaded.error().detail);
  EXPECT_EQ(error.kind, StoreError::Kind::io);
  EXPECT_EQ(error.path, (data.path() / "chains" / "SPXW" / "5m").string());
  EXPECT_TRUE(ends_with_os_error(error.cause)) << error.cause;
  expect_lock_free();
}

TEST_F(ChainLoaderFailure, ADayThatCannotBeWrittenIsTheWritersErrorAndEarlierDaysStay) {
  const std::filesystem::path blocked = day_file(kJan8 + 1).replace_extension("writing");
  std::filesystem::create_directories(blocked / "kept");
  ScriptedFetcher fetcher(market(kJan8, 3));

  auto loaded = load(chain_request(kJan8, kJan8 + 2), &fetcher);

  ASSERT_FALSE(loaded.has_value());
  ASSERT_EQ(loaded.error().kind, CommandError::Kind::store);
  const auto& error = std::get<StoreError>(loaded.error().detail);
  EXPECT_EQ(error.kind, StoreError::Kind::io);
  EXPECT_EQ(error.path, blocked.string());
  EXPECT_TRUE(std::filesystem::exists(day_file(kJan8)));
  EXPECT_EQ(fetcher.fetched_days(), (std::vector<std::int32_t>{kJan8, kJan8 + 1}));
}

TEST_F(ChainLoaderFailure, SnapshotsOfAnotherDayThanTheJobsAreNotStored) {
  const ChainRequest request = chain_request(kJan8, kJan8);
  const std::vector<ChainSnapshot> source = market(kJan8, 2);
  ScriptedFetcher fetcher;
  fetcher.scripts[kJan8].snapshots = source;

  auto loaded = load(request, &fetcher);

  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->snapshots, as_read_back(days_of(source, kJan8, kJan8), request));
  EXPECT_EQ(files_in(5), std::vector<std::string>{day_file(kJan8).filename().string()});
}

TEST_F(ChainLoaderFailure, AProgressSinkThatThrowsDoesNotStopTheLoad) {
  const Channel refusing(3, [](std::string) { throw std::runtime_error("page gone"); });
  ScriptedFetcher fetcher(market(kJan8, 2));
  auto loaded = chain_load_task(chain_request(kJan8, kJan8 + 1), &fetcher, load_lock, cancel_flag,
                                data.path(), refusing, [] { return testing::kFriday10am; });
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->report.days_pulled, 2u);
}

TEST_F(ChainLoaderFailure, TheLastDayNumberLoadsAndReloadsFromTheCache) {
  constexpr std::int32_t kLast = std::numeric_limits<std::int32_t>::max();
  const ChainRequest request = chain_request(kLast, kLast);
  std::vector<ChainSnapshot> source = market(kJan8, 1);
  for (ChainSnapshot& snapshot : source) snapshot.day = kLast;
  ScriptedFetcher fetcher(source);

  auto loaded = load(request, &fetcher);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->report, (LoadReport{fetcher.source, 0, 1}));
  EXPECT_EQ(loaded->snapshots, as_read_back(source, request));

  ScriptedFetcher none;
  auto reloaded = load(request, &none);
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_TRUE(none.calls().empty());
  EXPECT_EQ(reloaded->report, (LoadReport{std::nullopt, 1, 0}));
  EXPECT_EQ(reloaded->snapshots, loaded->snapshots);
}

}  // namespace
}  // namespace kestrune
