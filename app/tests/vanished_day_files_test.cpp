// Day files that go or change while a load runs, between its scans (and fetches) and its
// read-back: another process, a clear or a hand. A load never answers success without a day it
// counted as served: with a source it fetches the day again, from the cache alone it names the
// day's file.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/cache_tasks.hpp"
#include "app/chain_loader.hpp"
#include "app/loaded_chain_json.hpp"
#include "app/tests/loader_fixture.hpp"
#include "app/tests/scripted_fetcher.hpp"
#include "store/coverage.hpp"
#include "store/write_cached_days.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

using testing::as_read_back;
using testing::chain_request;
using testing::kJan8;
using testing::ScriptedFetcher;

constexpr std::int32_t kMon = kJan8;
constexpr std::int32_t kTue = kJan8 + 1;
constexpr std::int32_t kWed = kJan8 + 2;
const SeriesKey kSeries{"SPXW", 5};
const Source kTheta{Source::Vendor::theta, TerminalVersion::v3};

// What happens to the cache before a read-back: a day's file removed, the whole series cleared,
// or a day's file replaced by a holiday's empty one.
enum class Change { remove, clear, holiday };

class VanishedDayFiles : public testing::LoaderTest {
 protected:
  const ChainRequest request = chain_request(kMon, kWed);
  const std::vector<ChainSnapshot> source = testing::market(kMon, 3);

  // A day's file as a load stores it; with no snapshots, a holiday's.
  void store(std::int32_t day, const std::vector<ChainSnapshot>& snapshots) {
    ASSERT_TRUE(write_cached_days(data.path(), kSeries, "SPX",
                                  Coverage{expiry_horizon(day, 30), 570, 960}, day, day, snapshots,
                                  kJan8 + 10));
  }

  // A fresh cache holding `days` of the window.
  void fill(const std::vector<std::int32_t>& days) {
    fs::remove_all(data.path() / "chains");
    fs::create_directories(*series_dir(data.path(), kSeries));
    for (std::int32_t day : days) store(day, source);
  }

  void make(Change change, std::int32_t day) {
    switch (change) {
      case Change::remove:
        ASSERT_TRUE(fs::remove(day_file(day)));
        break;
      case Change::clear:
        ASSERT_TRUE(clear_cached_series_task(data.path(), kSeries));
        break;
      case Change::holiday:
        store(day, {});
        break;
    }
  }

  std::vector<std::string> file_names(const std::vector<std::int32_t>& days) const {
    std::vector<std::string> names;
    for (std::int32_t day : days) names.push_back(day_file(day).filename().string());
    return names;
  }
};

template <typename... Day>
std::vector<std::int32_t> days(Day... day) {
  return {day...};
}

// The page's summary: bars, quotes, expiries, ends, spot and the report.
std::string summary(const std::vector<ChainSnapshot>& snapshots, const LoadReport& report) {
  return loaded_chain_summary_json(make_loaded_chain("SPXW", "SPX", snapshots, report).summary);
}

StoreError vanished(const fs::path& file) {
  return StoreError::io(file.string(), "the day file vanished during the load");
}

// With a source the cache holds Monday and Tuesday and Wednesday is fetched; from the cache
// alone it holds all three. The change comes before the first read-back, or before every one.
TEST_F(VanishedDayFiles, ADayGoneBeforeTheReadBackIsFetchedAgainOrNamed) {
  const struct {
    std::string name;
    bool with_source;
    Change change;
    std::int32_t day;  // the day removed or replaced
    bool every_round;
    std::optional<std::int32_t> named;  // the day whose file the error names; none: success
    std::vector<std::int32_t> fetched;
    LoadReport report;                   // on success
    std::vector<std::int32_t> in_chain;  // on success
    std::vector<std::int32_t> on_disk;
  } cases[] = {
      {"a cached day removed, with a source", true, Change::remove, kMon, false, std::nullopt,
       days(kMon, kWed), LoadReport(kTheta, 1, 2), days(kMon, kTue, kWed), days(kMon, kTue, kWed)},
      {"a fetched day removed, with a source", true, Change::remove, kWed, false, std::nullopt,
       days(kWed, kWed), LoadReport(kTheta, 2, 1), days(kMon, kTue, kWed), days(kMon, kTue, kWed)},
      {"a day removed, from the cache alone", false, Change::remove, kTue, false, kTue, days(),
       LoadReport(), days(), days(kMon, kWed)},
      {"the series cleared, with a source", true, Change::clear, kMon, false, std::nullopt,
       days(kMon, kTue, kWed, kWed), LoadReport(kTheta, 0, 3), days(kMon, kTue, kWed),
       days(kMon, kTue, kWed)},
      {"the series cleared, from the cache alone", false, Change::clear, kMon, false, kMon, days(),
       LoadReport(), days(), days()},
      // A holiday's file records a day without quotes, and that is what is read back.
      {"a day replaced by a holiday's empty file, with a source", true, Change::holiday, kTue,
       false, std::nullopt, days(kWed), LoadReport(kTheta, 2, 1), days(kMon, kWed),
       days(kMon, kTue, kWed)},
      {"a day replaced by a holiday's empty file, from the cache alone", false, Change::holiday,
       kTue, false, std::nullopt, days(), LoadReport(std::nullopt, 3, 0), days(kMon, kWed),
       days(kMon, kTue, kWed)},
      {"a fetched day removed in every round", true, Change::remove, kWed, true, kWed,
       days(kWed, kWed, kWed), LoadReport(), days(), days(kMon, kTue)},
  };
  for (const auto& c : cases) {
    fill(c.with_source ? days(kMon, kTue) : days(kMon, kTue, kWed));
    int read_backs = 0;
    before_read_back = [&] {
      if (read_backs++ == 0 || c.every_round) make(c.change, c.day);
    };
    ScriptedFetcher fetcher(source);

    const auto loaded = load(request, c.with_source ? &fetcher : nullptr);

    EXPECT_EQ(fetcher.fetched_days(), c.fetched) << c.name;
    EXPECT_EQ(files_in(5), file_names(c.on_disk)) << c.name;
    if (c.named) {
      ASSERT_FALSE(loaded.has_value()) << c.name << ": answered success";
      EXPECT_EQ(loaded.error(), CommandError::store(vanished(day_file(*c.named)))) << c.name;
      continue;
    }
    ASSERT_TRUE(loaded.has_value()) << c.name << ": " << static_cast<int>(loaded.error().kind);
    std::vector<ChainSnapshot> expected;
    for (std::int32_t day : c.in_chain) {
      for (ChainSnapshot& snapshot : as_read_back(testing::days_of(source, day, day), request)) {
        expected.push_back(std::move(snapshot));
      }
    }
    EXPECT_TRUE(loaded->snapshots == expected) << c.name;
    EXPECT_EQ(summary(loaded->snapshots, loaded->report), summary(expected, c.report)) << c.name;
  }
}

// The clear the Data tab allows while a load runs, here while Wednesday is fetched: it answers
// at once with the series gone, and the load brings every day back.
TEST_F(VanishedDayFiles, AClearDuringAFetchAnswersAtOnceAndTheLoadFetchesTheDaysAgain) {
  fill(days(kMon, kTue));
  testing::FetchGate gate;
  ScriptedFetcher fetcher(source);
  fetcher.scripts[kWed].gate = &gate;
  auto loading = std::async(std::launch::async, [&] { return load(request, &fetcher); });
  gate.wait_until_reached();
  const auto listing = clear_cached_series_task(data.path(), kSeries);
  ASSERT_TRUE(listing.has_value());
  EXPECT_TRUE(listing->empty());
  EXPECT_FALSE(fs::exists(*series_dir(data.path(), kSeries)));
  gate.open();
  const auto loaded = loading.get();

  ASSERT_TRUE(loaded.has_value()) << static_cast<int>(loaded.error().kind);
  EXPECT_EQ(fetcher.fetched_days(), days(kMon, kTue, kWed));
  EXPECT_EQ(loaded->snapshots, as_read_back(source, request));
  EXPECT_EQ(loaded->report, (LoadReport{kTheta, 0, 3}));
  EXPECT_EQ(files_in(5), file_names(days(kMon, kTue, kWed)));
}

}  // namespace
}  // namespace kestrune
