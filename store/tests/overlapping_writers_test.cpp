// Two processes storing the same day of one series, released together round after round:
// both succeed, and the day file is always one writer's whole day, never a mix.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "files/testing/line_process.hpp"
#include "files/testing/temp_folder.hpp"
#include "store/cache_layout.hpp"
#include "store/read_cached_days.hpp"
#include "store/testing/writer_day.hpp"
#include "store/write_cached_days.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 10;

// One kestrune-day-writer, its input the gate: each line written to it is one write.
testing::LineProcess writer_process(const fs::path& data_dir, int writer) {
  return testing::LineProcess({KESTRUNE_DAY_WRITER, data_dir.string(), std::to_string(writer)});
}

DayReadRequest whole_day() {
  DayReadRequest request;
  request.max_dte = 30;
  request.session_start_minute = 570;
  request.session_end_minute = 960;
  return request;
}

std::vector<ChainSnapshot> read_back(const fs::path& data_dir) {
  const auto path = day_file_path(data_dir, testing::writer_series(), testing::kWriterDay);
  const auto days = read_cached_days({{testing::kWriterDay, *path}}, whole_day());
  if (!days) return {};
  EXPECT_TRUE(days->unserved.empty());
  return days->days.at(0);
}

// Each writer's day as it reads back when written alone.
std::vector<ChainSnapshot> alone(std::uint64_t writer) {
  testing::TempFolder data;
  fs::create_directories(*series_dir(data.path(), testing::writer_series()));
  const std::int32_t day = testing::kWriterDay;
  EXPECT_TRUE(write_cached_days(data.path(), testing::writer_series(), "SPX",
                                testing::writer_coverage(), day, day, testing::writer_day(writer),
                                day));
  return read_back(data.path());
}

TEST(OverlappingWriters, TwoProcessesWritingOneDayLeaveOneWholeDay) {
  const std::array<std::vector<ChainSnapshot>, 2> days = {alone(0), alone(1)};
  ASSERT_FALSE(days[0].empty());
  ASSERT_NE(days[0], days[1]);

  testing::TempFolder data;
  testing::LineProcess first = writer_process(data.path(), 0);
  testing::LineProcess second = writer_process(data.path(), 1);
  // Counted rather than stopped at, so a failure shows how often each fault came up.
  int failed_writes = 0;
  int mixed = 0;
  int false_successes = 0;  // a writer failed, yet its bytes are the day file
  for (int round = 0; round < kRounds; ++round) {
    first.send("");
    second.send("");
    const bool ok[2] = {first.answer() == "ok", second.answer() == "ok"};
    const std::vector<ChainSnapshot> stored = read_back(data.path());
    failed_writes += !ok[0] + !ok[1];
    if (stored != days[0] && stored != days[1]) {
      ++mixed;
    } else if (!ok[stored == days[0] ? 0 : 1]) {
      ++false_successes;
    }
  }
  EXPECT_EQ(failed_writes, 0);
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(false_successes, 0);
  const fs::path folder = *series_dir(data.path(), testing::writer_series());
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().extension(), ".parquet") << entry.path();
  }
}

}  // namespace
}  // namespace kestrune
