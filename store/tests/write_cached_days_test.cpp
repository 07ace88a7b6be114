/*
 * Tests write_cached_days against a temporary data folder. The fixture creates the series folder
 * for its key, and `write` runs the call with a chosen interval and threshold. `stored` reads each
 * day file back and parses the metadata it carries. The cases cover the rule for complete sessions
 * after the threshold, grouping snapshots by day inside the range, a key error and a
 * missing-folder error, and a run where some days fail while others are written in parallel.
 */
#include "store/write_cached_days.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/testing/temp_folder.hpp"
#include "parquet/tests/written_file.hpp"
#include "store/cache_layout.hpp"
#include "store/day_meta.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::file_text;
using testing::TempFolder;

constexpr std::int32_t kDay = 19797;  // 2024-03-15
// The cases below treat 570 and 960 as the session's start and end minutes: with interval 5 the
// last bar is 960, and with interval 60 it is 930, because 960 - (390 % 60) = 930.
const Coverage kCoverage{kDay + 30, 570, 960};

// Builds one snapshot holding `quotes` quotes, with strikes 4900, 4925 and so on, calls and puts
// alternating, and expiry three days ahead. The tests sum these counts to check DayMeta::quotes.
ChainSnapshot snapshot(std::int32_t day, std::uint16_t minute, std::size_t quotes = 2) {
  ChainSnapshot s;
  s.day = day;
  s.minute = minute;
  s.spot = 5000;
  for (std::size_t q = 0; q < quotes; ++q) {
    s.quotes.push_back({4900.0 + 25.0 * static_cast<double>(q), 1.25, 1.30, day + 3,
                        q % 2 == 0 ? OptionType::call : OptionType::put});
  }
  return s;
}

class WriteCachedDays : public ::testing::Test {
 protected:
  // write_cached_days needs the series folder to exist beforehand, so every test starts with it
  // created for the default key.
  WriteCachedDays() { fs::create_directories(*series_dir(data.path(), key)); }

  fs::path day_file(std::int32_t day) const { return *day_file_path(data.path(), key, day); }

  // The metadata stored in a day's file, or nothing when there is no file.
  std::optional<DayMeta> stored(std::int32_t day) const {
    if (!fs::exists(day_file(day))) return std::nullopt;
    // The metadata is the value of the file's first key-value pair, and EXPECT_TRUE flags any text
    // that fails to parse.
    const auto written = parquet::testing::read_written_file(file_text(day_file(day)));
    auto meta = day_meta_from_text(written.key_values.at(0).second);
    EXPECT_TRUE(meta.has_value());
    return meta ? std::optional(*meta) : std::nullopt;
  }

  // The interval is part of the key, so it is set first and the series folder is created for the
  // changed key before the call.
  std::expected<std::vector<std::int32_t>, StoreError> write(
      std::int32_t first, std::int32_t last, const std::vector<ChainSnapshot>& snapshots,
      std::int32_t threshold, std::uint16_t interval = 5, Coverage coverage = kCoverage) {
    key.interval_minutes = interval;
    fs::create_directories(*series_dir(data.path(), key));
    return write_cached_days(data.path(), key, "SPX", coverage, first, last, snapshots, threshold);
  }

  TempFolder data;
  SeriesKey key{"SPXW", 5};
};

// A day after the threshold is kept only once it holds the session's last bar on the grid.
TEST_F(WriteCachedDays, KeepsARecentDayOnlyWhenItsSessionIsComplete) {
  struct Case {
    const char* name;
    std::uint16_t interval;
    std::int32_t threshold;
    std::vector<std::uint16_t> minutes;
    bool kept;
  };
  // A threshold of kDay - 1 makes kDay a recent day that is subject to the completeness rule,
  // while a threshold at or after kDay keeps the day even when it is empty. For example, with
  // interval 5 the bars {570, 955} are left out because 955 < 960.
  const Case cases[] = {
      {"recent, 5 minutes, last bar 955", 5, kDay - 1, {570, 955}, false},
      {"recent, 5 minutes, last bar 960", 5, kDay - 1, {570, 960}, true},
      {"recent, 5 minutes, bars out of order", 5, kDay - 1, {960, 570, 955}, true},
      {"recent, 60 minutes, last bar 930", 60, kDay - 1, {570, 930}, true},
      {"recent, 60 minutes, last bar 900", 60, kDay - 1, {570, 900}, false},
      {"recent, interval 0 counts as 1, 959", 0, kDay - 1, {959}, false},
      {"recent, interval 0 counts as 1, 960", 0, kDay - 1, {960}, true},
      {"recent, empty", 5, kDay - 1, {}, false},
      {"threshold day, empty", 5, kDay, {}, true},
      {"threshold day, incomplete", 5, kDay, {570, 600}, true},
      {"past day, empty", 5, kDay + 1, {}, true},
  };
  for (const Case& c : cases) {
    // Each case starts from no files. Removing the whole chains folder also removes the series
    // folder, which write() creates again.
    fs::remove_all(data.path() / "chains");
    std::vector<ChainSnapshot> snapshots;
    for (std::uint16_t minute : c.minutes) snapshots.push_back(snapshot(kDay, minute));

    const auto written = write(kDay, kDay, snapshots, c.threshold, c.interval);
    ASSERT_TRUE(written.has_value()) << c.name;

    EXPECT_EQ(*written, c.kept ? std::vector<std::int32_t>{kDay} : std::vector<std::int32_t>{})
        << c.name;
    const std::optional<DayMeta> meta = stored(kDay);
    EXPECT_EQ(meta.has_value(), c.kept) << c.name;
    if (meta) {
      // bars counts the snapshots of the day, three in the out-of-order case.
      EXPECT_EQ(meta->bars, c.minutes.size()) << c.name;
    }
  }
}

TEST_F(WriteCachedDays, GroupsTheSnapshotsByDayAndLeavesOutTheDaysOutsideTheRange) {
  // The snapshots are unordered and cover kDay - 1 to kDay + 3. kDay gets 2 bars with 6 + 2 = 8
  // quotes, and kDay + 1 gets 2 bars with 4 + 4 = 8 quotes.
  const std::vector<ChainSnapshot> snapshots{
      snapshot(kDay + 1, 600, 4), snapshot(kDay - 1, 570), snapshot(kDay, 575, 6),
      snapshot(kDay + 3, 570),    snapshot(kDay, 570, 2),  snapshot(kDay + 1, 570, 4),
  };

  // With the threshold at kDay + 10, every day of the range is at or before it, so all three are
  // kept, including the empty kDay + 2.
  const auto written = write(kDay, kDay + 2, snapshots, kDay + 10);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, (std::vector<std::int32_t>{kDay, kDay + 1, kDay + 2}));

  const std::optional<DayMeta> first = stored(kDay);
  ASSERT_TRUE(first.has_value());
  // price_scale is taken from the stored value itself, so the comparison does not depend on it.
  EXPECT_EQ(*first, (DayMeta{2, kDay, "SPXW", "SPX", 5, kCoverage, 2, 8, first->price_scale}));
  EXPECT_EQ(stored(kDay + 1)->bars, 2u);
  EXPECT_EQ(stored(kDay + 1)->quotes, 8u);
  EXPECT_EQ(stored(kDay + 2)->bars, 0u);  // inside the range, nothing fetched: a holiday
  EXPECT_FALSE(stored(kDay - 1).has_value());
  EXPECT_FALSE(stored(kDay + 3).has_value());
}

TEST_F(WriteCachedDays, AnInvalidRootIsTheKeyErrorAndWritesNothing) {
  // A lowercase root is refused when the first day's path is built, before any lock or file
  // exists.
  key.option_root = "spxw";
  const std::vector<ChainSnapshot> snapshots{snapshot(kDay, 570)};
  const auto written =
      write_cached_days(data.path(), key, "SPX", kCoverage, kDay, kDay + 1, snapshots, kDay + 10);
  EXPECT_EQ(written, std::unexpected(StoreError::key("spxw is not an option root")));
  EXPECT_FALSE(fs::exists(data.path() / "chains" / "spxw"));
}

TEST_F(WriteCachedDays, AMissingSeriesFolderIsTheTemporaryFilesIoError) {
  // The fixture never created a series folder for this key.
  const SeriesKey absent{"SPX", 5};
  const std::vector<ChainSnapshot> snapshots{snapshot(kDay, 570)};
  const auto written =
      write_cached_days(data.path(), absent, "SPX", kCoverage, kDay, kDay, snapshots, kDay + 10);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().kind, StoreError::Kind::io);
  // The error names the `.writing` sibling of the first day's file, which is the path
  // write_cached_days hands to the series lock.
  EXPECT_EQ(written.error().path,
            day_file_path(data.path(), absent, kDay)->replace_extension("writing").string());
  EXPECT_FALSE(fs::exists(*series_dir(data.path(), absent)));
}

// Many days at once, every third one blocked by a folder at its temporary name: the answer is
// one of their errors, and every other day is either whole or not begun.
TEST_F(WriteCachedDays, AFailedDayIsTheAnswerAndTheOtherDaysAreWholeOrSkipped) {
  // There are 60 days with one bar each. For every day with i % 3 == 1, a folder holding a file
  // sits at its temporary name, so writing that day fails.
  constexpr int kDays = 60;
  std::vector<ChainSnapshot> snapshots;
  std::vector<std::string> blocked;
  for (int i = 0; i < kDays; ++i) {
    snapshots.push_back(snapshot(kDay + i, 570, 2));
    if (i % 3 == 1) {
      const fs::path temporary = day_file(kDay + i).replace_extension("writing");
      fs::create_directories(temporary);
      testing::write_text(temporary / "kept", "");
      blocked.push_back(temporary.string());
    }
  }

  // The threshold lies after every day, so no day is dropped as incomplete, and only the blocked
  // days fail.
  const auto written = write(kDay, kDay + kDays - 1, snapshots, kDay + kDays);

  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().kind, StoreError::Kind::io);
  // Jobs run in parallel, so which blocked day's error arrives first varies; the test checks only
  // that the error is one of them.
  EXPECT_NE(std::find(blocked.begin(), blocked.end(), written.error().path), blocked.end());
  for (int i = 0; i < kDays; ++i) {
    const std::optional<DayMeta> meta = stored(kDay + i);
    if (i % 3 == 1) {
      EXPECT_FALSE(meta.has_value()) << i;
    } else if (meta) {
      EXPECT_EQ(meta->bars, 1u) << i;
    }
  }
}

}  // namespace
}  // namespace kestrune
