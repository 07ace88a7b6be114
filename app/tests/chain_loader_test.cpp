#include "app/chain_loader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/loader_fixture.hpp"
#include "app/tests/scripted_fetcher.hpp"
#include "store/read_day_meta.hpp"

namespace kestrune {
namespace {

using testing::as_read_back;
using testing::batch_message;
using testing::chain_request;
using testing::days_of;
using testing::kJan8;
using testing::market;
using testing::minutes_of_day;
using testing::ScriptedFetcher;

class ChainLoader : public testing::LoaderTest {};

std::vector<std::string> fetch_calls(std::size_t fetches, bool pulled = true) {
  std::vector<std::string> calls{"served_request", "check_missing_days", "parallel_days"};
  calls.insert(calls.end(), fetches, "fetch");
  if (pulled) calls.push_back("pulled_from");
  return calls;
}

DayMeta stored_meta(const std::filesystem::path& path) {
  auto opened = read_day_meta(path);
  EXPECT_TRUE(opened.has_value() && opened->has_value()) << path;
  return opened && *opened ? (*opened)->meta : DayMeta{};
}

// Ten days, Monday to the next Wednesday, the weekend in the middle.
TEST_F(ChainLoader, FetchesTheMissingDaysInBatchesStoresThemAndReadsTheWindowBack) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 9);
  const std::vector<ChainSnapshot> source = market(kJan8, 8);
  ScriptedFetcher fetcher(source);
  fetcher.parallel = 8;

  auto loaded = load(request, &fetcher);

  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->report, (LoadReport{fetcher.source, 0, 10}));
  EXPECT_EQ(loaded->snapshots, as_read_back(source, request));
  EXPECT_EQ(fetcher.calls(), fetch_calls(10));
  std::vector<std::string> messages{batch_message(0, 10, kJan8)};
  for (int d = 0; d < 8; ++d) messages.push_back(batch_message(d + 1, 10, kJan8 + d));
  messages.push_back(batch_message(8, 10, kJan8 + 8));
  messages.push_back(batch_message(9, 10, kJan8 + 8));
  messages.push_back(batch_message(10, 10, kJan8 + 9));
  EXPECT_EQ(progress.texts(), messages);
  EXPECT_EQ(files_in(5).size(), 10u);
  for (std::int32_t weekend : {kJan8 + 5, kJan8 + 6}) {
    const DayMeta meta = stored_meta(day_file(weekend));
    EXPECT_EQ(meta.bars, 0u);
    EXPECT_EQ(meta.quotes, 0u);
  }

  // Again, then from the cache alone: nothing fetched, nothing said, the same chain.
  ScriptedFetcher second(source);
  for (ScriptedFetcher* again : std::array<ScriptedFetcher*, 2>{&second, nullptr}) {
    progress.clear();
    auto reloaded = load(request, again);
    ASSERT_TRUE(reloaded.has_value());
    EXPECT_EQ(reloaded->report, (LoadReport{std::nullopt, 10, 0}));
    EXPECT_EQ(reloaded->snapshots, loaded->snapshots);
    EXPECT_TRUE(progress.texts().empty());
    if (again != nullptr) {
      EXPECT_TRUE(again->calls().empty());
    }
  }
}

TEST_F(ChainLoader, WithoutASourceAMissingDayEndsTheLoadAndNothingIsWritten) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 4);
  ScriptedFetcher fetcher(market(kJan8, 5));
  ASSERT_TRUE(load(request, &fetcher).has_value());
  std::filesystem::remove(day_file(kJan8 + 2));
  progress.clear();

  EXPECT_EQ(load(request, nullptr), std::unexpected(CommandError::no_source()));
  EXPECT_TRUE(progress.texts().empty());
  EXPECT_EQ(files_in(5).size(), 4u);
  EXPECT_TRUE(files_in(1).empty());
}

TEST_F(ChainLoader, ACompleteOneMinuteSeriesServesACoarserRequestThinnedFromItsSessionStart) {
  const std::vector<ChainSnapshot> one_minute = market(kJan8, 3, 1);
  ScriptedFetcher filler(one_minute);
  ASSERT_TRUE(load(chain_request(kJan8, kJan8 + 2, 1), &filler).has_value());

  struct Case {
    std::uint16_t session_start;
    std::vector<std::uint16_t> first_minutes;
  };
  for (const Case& c : {Case{570, {570, 575, 580}}, Case{572, {572, 577, 582}}}) {
    ChainRequest request = chain_request(kJan8, kJan8 + 2, 5);
    request.session_start_minute = c.session_start;
    ScriptedFetcher fetcher;
    auto loaded = load(request, &fetcher);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(fetcher.calls().empty());
    EXPECT_EQ(loaded->report, (LoadReport{std::nullopt, 3, 0}));
    const std::vector<std::uint16_t> minutes = minutes_of_day(loaded->snapshots, kJan8 + 1);
    ASSERT_GE(minutes.size(), 3u);
    EXPECT_EQ(std::vector(minutes.begin(), minutes.begin() + 3), c.first_minutes);
    for (std::uint16_t minute : minutes) EXPECT_EQ((minute - c.session_start) % 5, 0);
    EXPECT_TRUE(files_in(5).empty());
  }
}

// A source that serves 1-minute days with a long horizon, as the historical service does.
TEST_F(ChainLoader, DaysAreStoredInTheServedSeriesWithTheServedCoverage) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 1, 5);
  ScriptedFetcher fetcher(market(kJan8, 2, 1));
  fetcher.served = [](ChainRequest served) {
    served.interval_minutes = 1;
    served.max_dte = 3660;
    served.session_start_minute = 540;
    served.underlying.symbol = "IGNORED";
    return served;
  };

  auto loaded = load(request, &fetcher);

  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(files_in(1).size(), 2u);
  EXPECT_TRUE(files_in(5).empty());
  const DayMeta meta = stored_meta(day_file(kJan8, 1));
  EXPECT_EQ(meta.coverage, (Coverage{kJan8 + 3660, 540, 960}));
  EXPECT_EQ(meta.underlying, "SPX");
  EXPECT_EQ(meta.interval_minutes, 1);
  for (const ChainRequest& job : fetcher.jobs()) {
    EXPECT_EQ(job.start, job.end);
    EXPECT_EQ(job.interval_minutes, 1);
    EXPECT_EQ(job.max_dte, 3660u);
  }
  EXPECT_EQ(fetcher.parallel_asked_with()->interval_minutes, 1);
  const std::vector<std::uint16_t> minutes = minutes_of_day(loaded->snapshots, kJan8);
  ASSERT_FALSE(minutes.empty());
  EXPECT_EQ(minutes.front(), 570);
  EXPECT_EQ(minutes[1], 575);

  for (std::uint16_t interval : {5, 1}) {
    ScriptedFetcher again;
    auto reloaded = load(chain_request(kJan8, kJan8 + 1, interval), &again);
    ASSERT_TRUE(reloaded.has_value()) << interval;
    EXPECT_TRUE(again.calls().empty()) << interval;
  }
}

TEST_F(ChainLoader, ASourceServingTheRequestedIntervalFetchesIntoItEvenWhenOneMinuteHoldsSomeDays) {
  ScriptedFetcher filler(market(kJan8, 1, 1));
  ASSERT_TRUE(load(chain_request(kJan8, kJan8, 1), &filler).has_value());
  const ChainRequest request = chain_request(kJan8, kJan8 + 2, 5);
  const std::vector<ChainSnapshot> five_minute = market(kJan8, 3, 5);
  ScriptedFetcher fetcher(five_minute);

  auto loaded = load(request, &fetcher);

  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(fetcher.fetched_days(), (std::vector<std::int32_t>{kJan8, kJan8 + 1, kJan8 + 2}));
  EXPECT_EQ(files_in(5).size(), 3u);
  EXPECT_EQ(files_in(1).size(), 1u);
  EXPECT_EQ(loaded->snapshots, as_read_back(five_minute, request));
}

TEST_F(ChainLoader, AServedSeriesAlreadyCompleteIsAskedAboutNoDayAndReadBack) {
  // A source that serves 15-minute days; the 15-minute series already holds the window.
  const auto serve_15 = [](ChainRequest served) {
    served.interval_minutes = 15;
    return served;
  };
  const std::vector<ChainSnapshot> fifteen = market(kJan8, 2, 15);
  ScriptedFetcher filler(fifteen);
  ASSERT_TRUE(load(chain_request(kJan8, kJan8 + 1, 15), &filler).has_value());
  const ChainRequest request = chain_request(kJan8, kJan8 + 1, 5);

  ScriptedFetcher accepting;
  accepting.served = serve_15;
  progress.clear();
  auto loaded = load(request, &accepting);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(accepting.calls(), fetch_calls(0, false));
  EXPECT_EQ(accepting.checked_days(), 0u);
  EXPECT_TRUE(progress.texts().empty());
  EXPECT_EQ(loaded->report, (LoadReport{std::nullopt, 2, 0}));
  EXPECT_EQ(loaded->snapshots, as_read_back(fifteen, request));

  ScriptedFetcher refusing;
  refusing.served = serve_15;
  const CommandError refusal = CommandError::databento(DatabentoError{});
  refusing.count_refusal = refusal;
  EXPECT_EQ(load(request, &refusing), std::unexpected(refusal));
  EXPECT_EQ(refusing.calls(), (std::vector<std::string>{"served_request", "check_missing_days"}));
  EXPECT_TRUE(files_in(5).empty());
  EXPECT_TRUE(files_in(1).empty());
}

// Seven days with the 3rd and 4th cached: five missing in two ranges.
TEST_F(ChainLoader, BatchesCrossTheMissingRangesAndNeverRunMoreFetchesThanTheirSize) {
  const std::int32_t d0 = kJan8 - 2;  // a Saturday: the window starts with an empty weekend
  const std::vector<ChainSnapshot> source = market(kJan8, 5);
  ScriptedFetcher filler(source);
  ASSERT_TRUE(load(chain_request(d0 + 2, d0 + 3), &filler).has_value());
  const std::vector<std::int32_t> missing{d0, d0 + 1, d0 + 4, d0 + 5, d0 + 6};
  const ChainRequest request = chain_request(d0, d0 + 6);

  struct Case {
    std::uint64_t parallel;
    std::vector<std::string> messages;
    int most_at_once;
  };
  const auto B = batch_message;
  const Case cases[] = {
      {2,
       {B(0, 5, missing[0]), B(1, 5, missing[0]), B(2, 5, missing[1]), B(2, 5, missing[2]),
        B(3, 5, missing[2]), B(4, 5, missing[3]), B(4, 5, missing[4]), B(5, 5, missing[4])},
       2},
      {0,
       {B(0, 5, missing[0]), B(1, 5, missing[0]), B(1, 5, missing[1]), B(2, 5, missing[1]),
        B(2, 5, missing[2]), B(3, 5, missing[2]), B(3, 5, missing[3]), B(4, 5, missing[3]),
        B(4, 5, missing[4]), B(5, 5, missing[4])},
       1},
  };
  for (const Case& c : cases) {
    for (std::int32_t day : missing) std::filesystem::remove(day_file(day));
    progress.clear();
    ScriptedFetcher fetcher(source);
    fetcher.parallel = c.parallel;

    auto loaded = load(request, &fetcher);

    ASSERT_TRUE(loaded.has_value()) << c.parallel;
    EXPECT_EQ(progress.texts(), c.messages) << c.parallel;
    EXPECT_EQ(fetcher.checked_days(), 5u);
    EXPECT_EQ(fetcher.fetched_days(), missing);
    EXPECT_LE(fetcher.peak_concurrency(), c.most_at_once);
    EXPECT_FALSE(fetcher.fetch_threads().contains(std::this_thread::get_id()));
    EXPECT_EQ(loaded->report, (LoadReport{fetcher.source, 2, 5}));
    EXPECT_EQ(loaded->snapshots, as_read_back(source, request));
  }
}

// The clock stands at Friday 10:00: Thursday is the last day kept whatever it holds.
TEST_F(ChainLoader, TodayIsStoredOnlyOnceItsSessionIsComplete) {
  const std::int32_t thursday = testing::kFriday - 1;
  const ChainRequest request = chain_request(thursday, testing::kFriday);
  std::vector<ChainSnapshot> source = market(thursday, 2);
  std::erase_if(source,
                [](const ChainSnapshot& s) { return s.day == testing::kFriday && s.minute > 600; });
  ScriptedFetcher fetcher(source);

  auto loaded = load(request, &fetcher);

  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->report, (LoadReport{fetcher.source, 0, 2}));
  EXPECT_EQ(loaded->snapshots, as_read_back(days_of(source, thursday, thursday), request));
  EXPECT_FALSE(std::filesystem::exists(day_file(testing::kFriday)));

  ScriptedFetcher again(source);
  auto reloaded = load(request, &again);
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_EQ(again.fetched_days(), std::vector<std::int32_t>{testing::kFriday});
  EXPECT_FALSE(std::filesystem::exists(day_file(testing::kFriday)));

  now = testing::kFriday10am + 86400;
  ScriptedFetcher next_day(source);
  auto later = load(request, &next_day);
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(next_day.fetched_days(), std::vector<std::int32_t>{testing::kFriday});
  EXPECT_TRUE(std::filesystem::exists(day_file(testing::kFriday)));
  EXPECT_EQ(later->snapshots, as_read_back(source, request));
}

TEST_F(ChainLoader, AWiderCachedDayServesANarrowerRequestCutToIt) {
  // Expiries reach well past 60 days (50 trading days ahead), so the horizon cut shows.
  const std::vector<ChainSnapshot> source = days_of(market(kJan8, 50, 30, 50), kJan8, kJan8 + 1);
  ChainRequest wide = chain_request(kJan8, kJan8 + 1, 30);
  wide.max_dte = 60;
  ScriptedFetcher filler(source);
  ASSERT_TRUE(load(wide, &filler).has_value());

  ChainRequest shorter = wide;
  shorter.max_dte = 30;
  ScriptedFetcher none;
  auto cut = load(shorter, &none);
  ASSERT_TRUE(cut.has_value());
  EXPECT_TRUE(none.calls().empty());
  ASSERT_FALSE(cut->snapshots.empty());
  bool some_at_the_limit = false;
  for (const ChainSnapshot& snapshot : cut->snapshots) {
    for (const OptionQuote& quote : snapshot.quotes) {
      EXPECT_LE(quote.expiry, snapshot.day + 30);
      some_at_the_limit |= quote.expiry > snapshot.day + 25;
    }
  }
  EXPECT_TRUE(some_at_the_limit);

  ChainRequest narrower = wide;
  narrower.session_start_minute = 600;
  narrower.session_end_minute = 900;
  auto session_cut = load(narrower, &none);
  ASSERT_TRUE(session_cut.has_value());
  const std::vector<std::uint16_t> minutes = minutes_of_day(session_cut->snapshots, kJan8);
  ASSERT_FALSE(minutes.empty());
  EXPECT_EQ(minutes.front(), 600);
  EXPECT_EQ(minutes.back(), 900);
  EXPECT_TRUE(none.calls().empty());

  ChainRequest longer = wide;
  longer.max_dte = 90;
  ScriptedFetcher refetch(source);
  ASSERT_TRUE(load(longer, &refetch).has_value());
  EXPECT_EQ(refetch.fetched_days(), (std::vector<std::int32_t>{kJan8, kJan8 + 1}));
}

}  // namespace
}  // namespace kestrune
