// DuckDB reads the day files we write. Each test writes fixture days, a dump of their source
// values and the metadata each file should carry into a temporary folder, then runs
// check_day_files.mjs on it, which sorts the dump into the file's row order by itself and
// compares every value DuckDB reads, the schema, encodings, codec, row groups and statistics.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/synth.hpp"
#include "json/write.hpp"
#include "store/day_file_writer.hpp"
#include "store/tests/temp_folder.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Fixture {
  std::string name;
  std::vector<ChainSnapshot> snapshots;  // in minute order
  std::optional<std::int32_t> price_scale;
};

template <class T>
void put(std::string& out, std::size_t at, T value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

// One 48-byte record a row in arrival order: minute (u32), expiry (i32), strike, bid, ask and
// spot (f64, their bits as they are) and is_call (u8), little-endian as the machine is.
std::string dump_of(const std::vector<ChainSnapshot>& snapshots) {
  static_assert(std::endian::native == std::endian::little);
  std::string out;
  for (const ChainSnapshot& s : snapshots) {
    for (const OptionQuote& q : s.quotes) {
      const std::size_t at = out.size();
      out.resize(at + 48, '\0');
      put(out, at, std::uint32_t{s.minute});
      put(out, at + 4, q.expiry);
      put(out, at + 8, q.strike);
      put(out, at + 16, q.bid);
      put(out, at + 24, q.ask);
      put(out, at + 32, s.spot);
      put(out, at + 40, std::uint8_t{q.right == OptionType::call});
    }
  }
  return out;
}

// Writes the fixtures' files and dumps, and a manifest naming what each file must hold.
void write_fixtures(const fs::path& folder, const std::vector<Fixture>& fixtures) {
  std::string manifest;
  json::Writer w(manifest);
  w.begin_array();
  for (const Fixture& f : fixtures) {
    std::uint64_t quotes = 0;
    std::vector<const ChainSnapshot*> snapshots;
    for (const ChainSnapshot& s : f.snapshots) {
      quotes += s.quotes.size();
      snapshots.push_back(&s);
    }
    DayMeta meta{2, 19797, "SPXW", "SPX", 5, {19842, 570, 960}, snapshots.size(), quotes, {}};
    const fs::path file = folder / (f.name + ".parquet");
    const auto written = write_day_file(file, meta, snapshots);
    ASSERT_TRUE(written.has_value()) << written.error().cause;
    meta.price_scale = f.price_scale;
    testing::write_text(folder / (f.name + ".dump"), dump_of(f.snapshots));
    w.begin_object();
    w.member("name", f.name);
    w.member("rows", quotes);
    w.member("price_scale", f.price_scale);
    w.member("meta", day_meta_json(meta));
    w.end_object();
  }
  w.end_array();
  testing::write_text(folder / "manifest.json", manifest);
}

void check_with_duckdb(const std::vector<Fixture>& fixtures) {
  const fs::path here = KESTRUNE_XCHECK_DIR;
  ASSERT_TRUE(fs::exists(here / "node_modules" / "@duckdb" / "node-api"))
      << "DuckDB is not installed in " << here << ": run scripts/install-deps";
  testing::TempFolder folder;
  write_fixtures(folder.path(), fixtures);
  const std::string command =
      "node '" + (here / "check_day_files.mjs").string() + "' '" + folder.path().string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), 0) << command;
}

// One day of the generated market: the first session of a few, so it lists several expiries.
std::vector<ChainSnapshot> market_day(std::uint16_t bar_minutes, std::uint64_t strikes_each_side,
                                      double strike_step) {
  SynthConfig config;
  config.start_date = 19797;
  config.sessions = 3;
  config.expiries_ahead = 3;
  config.bar_minutes = bar_minutes;
  config.strikes_each_side = strikes_each_side;
  config.strike_step = strike_step;
  std::vector<ChainSnapshot> market = generate_synthetic_market(config);
  std::erase_if(market, [](const ChainSnapshot& s) { return s.day != 19797; });
  return market;
}

std::vector<ChainSnapshot> rounded(std::vector<ChainSnapshot> day, double scale) {
  for (ChainSnapshot& s : day) {
    for (OptionQuote& q : s.quotes) {
      q.bid = std::round(q.bid * scale) / scale;
      q.ask = std::round(q.ask * scale) / scale;
    }
  }
  return day;
}

ChainSnapshot snapshot(std::uint16_t minute, double spot, std::vector<OptionQuote> quotes) {
  ChainSnapshot s;
  s.day = 19797;
  s.minute = minute;
  s.spot = spot;
  s.quotes = std::move(quotes);
  return s;
}

TEST(DayFilesXcheck, GeneratedDays) {
  const auto day = market_day(5, 20, 25.0);
  check_with_duckdb({
      {"cents", rounded(day, 100), 100},
      {"unrounded", day, std::nullopt},
      {"ten_thousandths", rounded(day, 10000), 10000},
      {"empty", {}, 100},
  });
}

TEST(DayFilesXcheck, ExtremeValues) {
  constexpr double kWide = 21474836.47;  // 2147483647 cents
  const std::vector<ChainSnapshot> scaled{
      snapshot(0, kNaN,
               {{5000, -kWide, kWide, 19797, OptionType::call},  // the spread wraps
                {5000, kWide, -kWide, 19797, OptionType::put},
                {-0.0, 2.00, 1.50, -3, OptionType::call},  // crossed
                {kNaN, -0.0, 0.0, -3, OptionType::call},
                {-kNaN, 0.01, 0.02, -3, OptionType::call},
                {-250, 0.0, -0.0, 2147483647, OptionType::put}}),
      snapshot(1500, -0.0,
               {{5000, -kWide, kWide, 19797, OptionType::call},
                {0.0, 1.0, 2.0, -2147483647 - 1, OptionType::put},
                {kNaN, 0.05, 0.10, -3, OptionType::call}}),
  };
  std::vector<ChainSnapshot> floating = scaled;
  floating[0].quotes.push_back({1.0, kNaN, kInf, 5, OptionType::put});
  floating[1].quotes.push_back({1.0, -kInf, 3e9, 5, OptionType::put});
  check_with_duckdb({{"extreme_scaled", scaled, 100}, {"extreme_float", floating, std::nullopt}});
}

TEST(DayFilesXcheck, MoreRowsThanOneGroup) {
  // 447 strikes × 3 expiries × 2 rights × 391 one-minute bars = 1,048,662 rows.
  const auto day = rounded(market_day(1, 223, 1.0), 100);
  std::uint64_t rows = 0;
  for (const ChainSnapshot& s : day) rows += s.quotes.size();
  ASSERT_GT(rows, 1048576u);
  check_with_duckdb({{"two_groups", day, 100}});
}

}  // namespace
}  // namespace kestrune
