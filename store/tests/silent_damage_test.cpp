// One changed byte anywhere in a day file, each of several values at every byte: the read
// fails, or removes the file, or gives the rows it gave before. Never other rows in silence:
// page bytes are covered by their checksums, and what the checksums do not cover (page headers,
// the footer) must be caught by the checks that cross them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "files/testing/temp_folder.hpp"
#include "store/day_file_writer.hpp"
#include "store/day_reader.hpp"
#include "store/read_day_meta.hpp"

namespace kestrune {
namespace {

constexpr std::int32_t kDay = 19797;

// Three minutes of four quotes, prices as `price` makes them.
std::vector<ChainSnapshot> small_day(double (*price)(int quote)) {
  std::vector<ChainSnapshot> day;
  for (int m = 0; m < 3; ++m) {
    ChainSnapshot& s = day.emplace_back();
    s.day = kDay;
    s.minute = static_cast<std::uint16_t>(570 + 5 * m);
    s.spot = 5000.25 + m;
    for (int q = 0; q < 4; ++q) {
      const double bid = price(q + 4 * m);
      s.quotes.push_back({4990.0 + 5 * q, bid, bid + 0.05 * (q + 1), kDay + q % 2,
                          q < 2 ? OptionType::call : OptionType::put});
    }
  }
  return day;
}

std::string written(const testing::TempFolder& folder, const std::vector<ChainSnapshot>& day) {
  std::uint64_t quotes = 0;
  std::vector<const ChainSnapshot*> snapshots;
  for (const ChainSnapshot& s : day) {
    snapshots.push_back(&s);
    quotes += s.quotes.size();
  }
  const DayMeta meta{2,          kDay,   "SPXW",      "SPX", 5, {kDay + 45, 570, 960},
                     day.size(), quotes, std::nullopt};
  const auto path = folder / "written.parquet";
  EXPECT_TRUE(write_day_file(path, meta, snapshots));
  return testing::file_text(path);
}

using Read = std::expected<DayRead, StoreError>;

Read read_back(const std::filesystem::path& path, const std::string& bytes,
               DayReadBuffers& buffers) {
  // A new file each time: rewriting one in place makes the file system flush it.
  std::filesystem::remove(path);
  testing::write_text(path, bytes);
  DayReadRequest request;
  request.max_dte = 45;
  request.session_start_minute = 570;
  request.session_end_minute = 960;
  return read_day_snapshots({kDay, path}, request, buffers);
}

enum class Outcome { refused, identical, different };

// Refused: the read fails, the reader gives the day up as damaged, or the day no longer counts as
// cached (a file of another format version is fetched again).
Outcome outcome_of(const std::filesystem::path& path, const Read& read,
                   const std::vector<ChainSnapshot>& intact) {
  if (!read || read->unserved) return Outcome::refused;
  const auto cached = read_day_meta(path);
  if (!cached || !*cached) return Outcome::refused;
  return read->snapshots == intact ? Outcome::identical : Outcome::different;
}

struct Fixture {
  const char* name;
  double (*price)(int quote);
};

TEST(SilentDamage, NoChangedByteGivesOtherRowsWithoutAnError) {
  const Fixture fixtures[] = {
      {"cents", [](int q) { return 1.25 + 0.35 * q; }},
      {"unscaled", [](int q) { return 0.123457 + 1.1 * q; }},
  };
  // Every single-bit flip, the two extremes, and 0x12: the code of BYTE_STREAM_SPLIT as a
  // page header stores it, which turns a PLAIN page of fixed-width values into one that decodes.
  std::vector<std::function<std::uint8_t(std::uint8_t)>> changes;
  for (int bit = 0; bit < 8; ++bit) {
    changes.emplace_back(
        [bit](std::uint8_t b) { return static_cast<std::uint8_t>(b ^ (1 << bit)); });
  }
  for (const std::uint8_t value : {0x00, 0xFF, 0x12}) {
    changes.emplace_back([value](std::uint8_t) { return value; });
  }
  testing::TempFolder folder;
  const auto path = folder / "20240315.parquet";
  DayReadBuffers buffers;
  for (const Fixture& fixture : fixtures) {
    const std::string whole = written(folder, small_day(fixture.price));
    const Read intact = read_back(path, whole, buffers);
    ASSERT_TRUE(intact.has_value() && !intact->unserved) << fixture.name;
    ASSERT_EQ(intact->snapshots.size(), 3u) << fixture.name;

    std::size_t outcomes[3] = {};
    for (std::size_t at = 0; at < whole.size(); ++at) {
      for (std::size_t c = 0; c < changes.size(); ++c) {
        std::string changed = whole;
        changed[at] = static_cast<char>(changes[c](static_cast<std::uint8_t>(whole[at])));
        if (changed == whole) continue;
        const Outcome outcome =
            outcome_of(path, read_back(path, changed, buffers), intact->snapshots);
        ++outcomes[static_cast<int>(outcome)];
        EXPECT_NE(outcome, Outcome::different)
            << fixture.name << ": byte " << at << " change " << c;
      }
    }
    std::cout << fixture.name << ": " << whole.size() << " bytes, " << outcomes[0] << " refused, "
              << outcomes[1] << " identical, " << outcomes[2] << " different\n";
  }
}

}  // namespace
}  // namespace kestrune
