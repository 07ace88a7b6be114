// A small day file cut at every length and with each byte flipped in turn: every read ends in
// no snapshots with the file removed and the day answered unserved (a damaged footer or page),
// a format error with the file kept (a column of another shape), or, where a flip lands on a
// value, a day read as it now stands. Never a crash or a hang.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/testing/temp_folder.hpp"
#include "store/day_file_writer.hpp"
#include "store/day_reader.hpp"

namespace kestrune {
namespace {

std::string small_day_file(const testing::TempFolder& folder) {
  ChainSnapshot s;
  s.day = 19797;
  s.minute = 570;
  s.spot = 5000.25;
  s.quotes = {{5000, 1.25, 1.30, 19797, OptionType::call},
              {5000, 0.05, 0.10, 19797, OptionType::put},
              {5025, 2.50, 2.60, 19798, OptionType::call}};
  const DayMeta meta{2, 19797, "SPXW", "SPX", 5, {19842, 570, 960}, 1, 3, std::nullopt};
  const auto path = folder / "written.parquet";
  const std::vector<const ChainSnapshot*> snapshots{&s};
  EXPECT_TRUE(write_day_file(path, meta, snapshots));
  return testing::file_text(path);
}

enum class Outcome { removed, format_error, read };

Outcome read_back(const testing::TempFolder& folder, const std::string& bytes,
                  DayReadBuffers& buffers) {
  const auto path = folder / "20240315.parquet";
  testing::write_text(path, bytes);
  DayReadRequest request;
  request.max_dte = 45;
  request.session_start_minute = 570;
  request.session_end_minute = 960;
  const auto day = read_day_snapshots({19797, path}, request, buffers);
  const bool kept = std::filesystem::exists(path);
  if (!day) {
    EXPECT_EQ(day.error().kind, StoreError::Kind::format) << day.error().cause;
    EXPECT_TRUE(kept);
    return Outcome::format_error;
  }
  if (day->unserved) {
    EXPECT_TRUE(day->unserved->removed);
    EXPECT_FALSE(kept);
    EXPECT_TRUE(day->snapshots.empty());
    return Outcome::removed;
  }
  EXPECT_TRUE(kept);
  return Outcome::read;
}

TEST(DamagedDayFile, EveryCutAndEveryFlippedByte) {
  testing::TempFolder folder;
  DayReadBuffers buffers;
  const std::string whole = small_day_file(folder);
  ASSERT_FALSE(whole.empty());
  ASSERT_EQ(read_back(folder, whole, buffers), Outcome::read);

  // A cut file always loses its footer's tail.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    EXPECT_EQ(read_back(folder, whole.substr(0, length), buffers), Outcome::removed) << length;
  }

  std::size_t outcomes[3] = {};
  for (std::size_t at = 0; at < whole.size(); ++at) {
    std::string flipped = whole;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
    ++outcomes[static_cast<int>(read_back(folder, flipped, buffers))];
  }
  // Damage in the magics, the footer or a page removes the file.
  EXPECT_GT(outcomes[static_cast<int>(Outcome::removed)], 0u);
}

}  // namespace
}  // namespace kestrune
