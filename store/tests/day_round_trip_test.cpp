// Days written by the day file writer read back by the day reader: every quote, spot and
// minute as it went in, quotes in the file's row order.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "engine/synth.hpp"
#include "files/testing/temp_folder.hpp"
#include "store/day_file_writer.hpp"
#include "store/read_cached_days.hpp"

namespace kestrune {
namespace {

// Row order within a minute: expiry, strike's bit pattern, puts first.
QuoteList in_row_order(QuoteList quotes) {
  std::stable_sort(quotes.begin(), quotes.end(), [](const OptionQuote& a, const OptionQuote& b) {
    const auto key = [](const OptionQuote& q) {
      return std::tuple(q.expiry, std::bit_cast<std::uint64_t>(q.strike),
                        q.right != OptionType::put);
    };
    return key(a) < key(b);
  });
  return quotes;
}

std::vector<ChainSnapshot> synthetic_day() {
  SynthConfig config;
  config.sessions = 1;
  config.bar_minutes = 5;
  config.strikes_each_side = 10;
  return generate_synthetic_market(config);
}

// The first day's snapshots, the second with a price no scale holds exactly.
std::vector<ChainSnapshot> float_day() {
  auto day = synthetic_day();
  day[1].quotes[3].bid = 0.00005;
  return day;
}

TEST(DayRoundTrip, WrittenDaysReadBackWhole) {
  const struct {
    std::string name;
    std::vector<ChainSnapshot> snapshots;
  } cases[] = {
      {"scaled prices", synthetic_day()},
      {"float prices", float_day()},
  };
  for (const auto& c : cases) {
    testing::TempFolder folder;
    const std::int32_t day = c.snapshots[0].day;
    std::vector<const ChainSnapshot*> pointers;
    std::uint64_t quotes = 0;
    for (const auto& s : c.snapshots) {
      pointers.push_back(&s);
      quotes += s.quotes.size();
    }
    const DayMeta meta{
        2, day, "SPXW", "SPX", 5, {day + 10, 570, 960}, c.snapshots.size(), quotes, std::nullopt};
    const auto path = folder / "day.parquet";
    ASSERT_TRUE(write_day_file(path, meta, pointers)) << c.name;

    DayReadRequest asked;
    asked.max_dte = 10;
    asked.session_start_minute = 570;
    asked.session_end_minute = 960;
    asked.rate = 0.02;
    const auto read = read_cached_days({{day, path}}, asked);
    ASSERT_TRUE(read) << c.name << ": " << read.error().cause;
    const auto& back = read->days[0];
    ASSERT_EQ(back.size(), c.snapshots.size()) << c.name;
    for (std::size_t i = 0; i < back.size(); ++i) {
      const ChainSnapshot& in = c.snapshots[i];
      EXPECT_EQ(back[i].minute, in.minute) << c.name;
      EXPECT_EQ(back[i].spot, in.spot) << c.name;
      EXPECT_EQ(back[i].rate, 0.02) << c.name;
      EXPECT_EQ(back[i].quotes, in_row_order(in.quotes)) << c.name << " minute " << in.minute;
    }
  }
}

}  // namespace
}  // namespace kestrune
