/*
 * Tests the cache listing and clear commands through a fake host over a temporary data folder.
 * Series are filled on disk with the fixtures, then cache_usage lists them, and
 * clear_cached_series removes one and answers with the listing left. Cases cover order, the object
 * and array key forms, clears of absent series and independence from the load lock. They also
 * cover symbolic links, a clear racing a writer, and how removal and listing failures are
 * reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/cache_tasks.hpp"
#include "app/command_error.hpp"
#include "app/tests/cache_fixture.hpp"
#include "app/tests/fake_host.hpp"
#include "app/tests/loader_fixture.hpp"

namespace kestrune {
namespace {

using testing::FakeHost;
using testing::fill_series;
using testing::kJan8;
using testing::market;
using testing::parsed;
using testing::Reply;
using testing::TempFolder;
using testing::tree;

class CacheCommands : public ::testing::Test {
 protected:
  Reply clear(std::string_view key) {
    // The key is spliced in as raw JSON text, so callers pass either the object or the array form.
    return host.call("clear_cached_series", parsed("{\"key\":" + std::string(key) + "}"));
  }

  void fill(const std::string& root, std::uint16_t interval) {
    // Fills days kJan8 through kJan8 + 2 of a three-day market at the given interval.
    fill_series(data.path(), SeriesKey{root, interval}, market(kJan8, 3, interval), kJan8,
                kJan8 + 2);
  }

  std::filesystem::path chains() const { return data.path() / "chains"; }

  TempFolder data;
  FakeHost host{data.path()};
};

// "ROOT interval" of every series of a listing, in its order.
std::vector<std::string> keys_of(const Reply& reply) {
  // A rejected reply fails the test, prints the rejection and yields no keys.
  EXPECT_TRUE(reply.ok) << json::to_text(reply.rejection);
  std::vector<std::string> keys;
  if (!reply.ok) return keys;
  const json::Value listing = parsed(reply.text);
  for (const json::Value& series : listing.as_array()) {
    const json::Value* key = series.find("key");
    keys.push_back(key->find("option_root")->as_string() + " " +
                   std::to_string(key->find("interval_minutes")->as_u64()));
  }
  return keys;
}

// A member of the lower error's own detail ({"detail": {"detail": {…}}}), or "" when absent.
std::string lower_detail(const Reply& reply, std::string_view member) {
  // Each step yields null when a member is missing, so a gap at any level gives the empty string.
  const json::Value* lower = reply.rejection.find("detail");
  const json::Value* detail = lower != nullptr ? lower->find("detail") : nullptr;
  const json::Value* value = detail != nullptr ? detail->find(member) : nullptr;
  return value != nullptr && value->kind() == json::Kind::string ? value->as_string() : "";
}

TEST_F(CacheCommands, AnEmptyCacheListsNothingAndCreatesNothing) {
  // A host over a folder that does not exist; listing must not create it.
  FakeHost fresh(data / "not-yet");
  const Reply reply = fresh.call("cache_usage");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.text, "[]");
  EXPECT_FALSE(std::filesystem::exists(data / "not-yet"));

  // An existing but empty chains folder also lists nothing.
  std::filesystem::create_directories(chains());
  EXPECT_EQ(host.call("cache_usage").text, "[]");
}

TEST_F(CacheCommands, ListsByRootThenIntervalAndClearsOnlyTheSeriesNamed) {
  fill("SPXW", 5);
  fill("SPXW", 1);
  fill("SPX", 5);
  const Reply listing = host.call("cache_usage");
  // Sorted by root text, then interval number: "SPX" before "SPXW", and 1 before 5.
  EXPECT_EQ(keys_of(listing), (std::vector<std::string>{"SPX 5", "SPXW 1", "SPXW 5"}));
  const json::Value first = parsed(listing.text).as_array().front();
  EXPECT_EQ(first.find("days")->as_u64(), 3u);
  EXPECT_EQ(first.find("trading_days")->as_u64(), 3u);
  EXPECT_EQ(first.find("underlying")->as_string(), "SPX");

  EXPECT_EQ(keys_of(clear(R"({"option_root":"SPXW","interval_minutes":5})")),
            (std::vector<std::string>{"SPX 5", "SPXW 1"}));
  EXPECT_FALSE(std::filesystem::exists(chains() / "SPXW" / "5m"));
  // The other series under the same root keeps its three day files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(chains() / "SPXW" / "1m"), {}), 3);

  // The array form names the same key; the root's folder outlives its only series.
  EXPECT_EQ(keys_of(clear(R"(["SPX", 5])")), (std::vector<std::string>{"SPXW 1"}));
  EXPECT_TRUE(std::filesystem::is_directory(chains() / "SPX"));
  EXPECT_TRUE(std::filesystem::is_empty(chains() / "SPX"));

  // A series that is not there is already cleared; nothing is made for it.
  EXPECT_EQ(keys_of(clear(R"({"option_root":"NDX","interval_minutes":5})")),
            (std::vector<std::string>{"SPXW 1"}));
  EXPECT_FALSE(std::filesystem::exists(chains() / "NDX"));
  EXPECT_EQ(keys_of(clear(R"({"option_root":"SPXW","interval_minutes":1})")),
            std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::is_directory(chains()));
}

TEST_F(CacheCommands, NeitherWaitsForARunningLoad) {
  fill("SPXW", 5);
  // The load lock stays held across both calls, so either would hang here if it waited for that
  // lock.
  const std::lock_guard load(*host.state().load_lock);
  EXPECT_EQ(keys_of(host.call("cache_usage")), std::vector<std::string>{"SPXW 5"});
  EXPECT_EQ(keys_of(clear(R"(["SPXW", 5])")), std::vector<std::string>{});
}

TEST_F(CacheCommands, LinksAreRemovedAndWhatTheyPointAtStays) {
  TempFolder outside;
  std::filesystem::create_directories(outside / "kept");
  std::ofstream(outside / "kept" / "20240108.parquet") << "not ours";
  const auto before = tree(outside.path());
  fill("SPXW", 5);
  // One link sits inside a series folder, and another is itself a series folder.
  std::filesystem::create_directory_symlink(outside / "kept", chains() / "SPXW" / "5m" / "inner");
  std::filesystem::create_directories(chains() / "SPX");
  std::filesystem::create_directory_symlink(outside / "kept", chains() / "SPX" / "5m");

  // The linked series goes first: a listing would read the file it points at as a day.
  EXPECT_EQ(keys_of(clear(R"(["SPX", 5])")), std::vector<std::string>{"SPXW 5"});
  EXPECT_EQ(keys_of(clear(R"(["SPXW", 5])")), std::vector<std::string>{});

  // symlink_status looks at the link itself, not at what it points to.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(chains() / "SPX" / "5m")));
  EXPECT_FALSE(std::filesystem::exists(chains() / "SPXW" / "5m"));
  // Nothing outside the data folder changed.
  EXPECT_EQ(tree(outside.path()), before);
}

// A load stores days while the Data tab clears their series: files come into place and
// temporaries appear while the folder is emptied, and the clear still removes the series.
TEST_F(CacheCommands, AClearBesideAWriterRemovesTheSeries) {
  const SeriesKey key{"SPXW", 5};
  const std::filesystem::path folder = *series_dir(data.path(), key);
  const std::vector<ChainSnapshot> days = market(kJan8, 5);
  // As a load stores each day; a write the clear cuts short fails, as it would in a load.
  std::jthread writer([&](const std::stop_token& stop) {
    for (std::int32_t n = 0; !stop.stop_requested(); ++n) {
      const std::int32_t day = kJan8 + n % 5;
      // The folder is made again on each pass, since a clear may have removed it; write results
      // are ignored.
      if (!create_folders(folder)) continue;
      (void)write_cached_days(data.path(), key, "SPX", Coverage{expiry_horizon(day, 30), 570, 960},
                              day, day, days, kJan8 + 10);
    }
  });
  // A thousand clears, each of which must succeed while files keep arriving.
  for (int clear = 0; clear < 1000; ++clear) {
    const auto listing = clear_cached_series_task(data.path(), key);
    ASSERT_TRUE(listing.has_value()) << "clear " << clear << ": " << listing.error().cause;
  }
}

TEST_F(CacheCommands, ARemovalThatFailsNamesTheSeriesFolderAndListsNothing) {
  std::filesystem::create_directories(chains());
  // A regular file where the root's folder belongs makes the series removal fail.
  std::ofstream(chains() / "SPXW") << "a file where the root's folder belongs";

  const Reply reply = clear(R"({"option_root":"SPXW","interval_minutes":5})");

  const std::string cause = lower_detail(reply, "cause");
  // The error names the series folder, not the file that blocked it, with the cause text read back
  // from the reply.
  EXPECT_EQ(reply.rejection, to_invoke_error(CommandError::store(
                                 StoreError::io((chains() / "SPXW" / "5m").string(), cause))));
  EXPECT_TRUE(cause.ends_with(" (os error 20)")) << cause;
  // The blocking file is left in place.
  EXPECT_TRUE(std::filesystem::is_regular_file(chains() / "SPXW"));
}

TEST_F(CacheCommands, AListingThatFailsAfterTheRemovalAnswersItsError) {
  fill("SPXW", 5);
  fill("SPX", 5);
  // A directory named like a day file makes the SPX series unreadable when listed.
  std::filesystem::create_directory(chains() / "SPX" / "5m" / "x.parquet");

  const Reply reply = clear(R"(["SPXW", 5])");

  // The removal is done before the listing fails, so the reply is an error while SPXW 5m is
  // already gone.
  ASSERT_FALSE(reply.ok);
  EXPECT_EQ(reply.rejection.find("error")->as_string(), "store");
  EXPECT_EQ(reply.rejection.find("detail")->find("error")->as_string(), "io");
  EXPECT_TRUE(lower_detail(reply, "path").ends_with("x.parquet"));
  EXPECT_FALSE(std::filesystem::exists(chains() / "SPXW" / "5m"));
  // A fresh listing fails the same way, so the error came from the listing.
  EXPECT_EQ(host.call("cache_usage").rejection, reply.rejection);
}

}  // namespace
}  // namespace kestrune
