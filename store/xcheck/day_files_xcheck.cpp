// DuckDB reads the day files we write, and we read the day files DuckDB writes. Each test
// writes fixture days, a dump of their source values and the metadata each file should carry
// into a temporary folder. check_day_files.mjs sorts the dump into the file's row order by
// itself and compares every value DuckDB reads, the schema, encodings, codec, row groups and
// statistics. write_day_variants.mjs writes every day again as other writers shape it
// (optional columns, dictionaries, v2 encodings, other codecs and row groups, other column
// orders), and the day reader must read each as it reads our own file.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/synth.hpp"
#include "files/testing/temp_folder.hpp"
#include "json/write.hpp"
#include "store/day_file_writer.hpp"
#include "store/read_cached_days.hpp"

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

// Runs a script of this folder on `folder`; fails the test unless it exits with 0.
void run_script(const char* script, const fs::path& folder) {
  const fs::path here = KESTRUNE_XCHECK_DIR;
  ASSERT_TRUE(fs::exists(here / "node_modules" / "@duckdb" / "node-api"))
      << "DuckDB is not installed in " << here << ": run scripts/install-deps";
  const std::string command = "node '" + (here / script).string() + "' '" + folder.string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), 0) << command;
}

void check_with_duckdb(const std::vector<Fixture>& fixtures) {
  testing::TempFolder folder;
  write_fixtures(folder.path(), fixtures);
  run_script("check_day_files.mjs", folder.path());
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

ChainSnapshot snapshot(std::uint16_t minute, double spot, QuoteList quotes) {
  ChainSnapshot s;
  s.day = 19797;
  s.minute = minute;
  s.spot = spot;
  s.quotes = std::move(quotes);
  return s;
}

std::vector<Fixture> generated_days() {
  const auto day = market_day(5, 20, 25.0);
  return {
      {"cents", rounded(day, 100), 100},
      {"unrounded", day, std::nullopt},
      {"ten_thousandths", rounded(day, 10000), 10000},
      {"empty", {}, 100},
  };
}

// Wrapping spreads, crossed quotes, signed zeros, NaN and infinite values, the extreme
// expiries; the second minute is `late_minute`.
std::vector<Fixture> extreme_days(std::uint16_t late_minute) {
  constexpr double kWide = 21474836.47;  // 2147483647 cents
  const std::vector<ChainSnapshot> scaled{
      snapshot(0, kNaN,
               {{5000, -kWide, kWide, 19797, OptionType::call},  // the spread wraps
                {5000, kWide, -kWide, 19797, OptionType::put},
                {-0.0, 2.00, 1.50, -3, OptionType::call},  // crossed
                {kNaN, -0.0, 0.0, -3, OptionType::call},
                {-kNaN, 0.01, 0.02, -3, OptionType::call},
                {-250, 0.0, -0.0, 2147483647, OptionType::put}}),
      snapshot(late_minute, -0.0,
               {{5000, -kWide, kWide, 19797, OptionType::call},
                {0.0, 1.0, 2.0, -2147483647 - 1, OptionType::put},
                {kNaN, 0.05, 0.10, -3, OptionType::call}}),
  };
  std::vector<ChainSnapshot> floating = scaled;
  floating[0].quotes.push_back({1.0, kNaN, kInf, 5, OptionType::put});
  floating[1].quotes.push_back({1.0, -kInf, 3e9, 5, OptionType::put});
  return {{"extreme_scaled", scaled, 100}, {"extreme_float", floating, std::nullopt}};
}

Fixture two_groups_day() {
  // 447 strikes × 3 expiries × 2 rights × 391 one-minute bars = 1,048,662 rows.
  return {"two_groups", rounded(market_day(1, 223, 1.0), 100), 100};
}

TEST(DayFilesXcheck, GeneratedDays) {
  check_with_duckdb(generated_days());
}

TEST(DayFilesXcheck, ExtremeValues) {
  check_with_duckdb(extreme_days(1500));
}

TEST(DayFilesXcheck, MoreRowsThanOneGroup) {
  const Fixture day = two_groups_day();
  std::uint64_t rows = 0;
  for (const ChainSnapshot& s : day.snapshots) rows += s.quotes.size();
  ASSERT_GT(rows, 1048576u);
  check_with_duckdb({day});
}

// Equal, or both NaN: DuckDB need not keep a NaN's sign or payload.
bool same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

// Prices compare by value when they went through a scale (a -0.0 comes back as 0).
bool same_quotes(const QuoteList& a, const QuoteList& b, bool prices_by_value) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool prices = prices_by_value ? a[i].bid == b[i].bid && a[i].ask == b[i].ask
                                        : same(a[i].bid, b[i].bid) && same(a[i].ask, b[i].ask);
    if (!prices || !same(a[i].strike, b[i].strike) || a[i].expiry != b[i].expiry ||
        a[i].right != b[i].right) {
      return false;
    }
  }
  return true;
}

void expect_same_day(const std::vector<ChainSnapshot>& read, const std::vector<ChainSnapshot>& want,
                     bool prices_by_value, const std::string& what) {
  ASSERT_EQ(read.size(), want.size()) << what;
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].minute, want[i].minute) << what;
    EXPECT_TRUE(same(read[i].spot, want[i].spot)) << what << ", minute " << want[i].minute;
    EXPECT_TRUE(same_quotes(read[i].quotes, want[i].quotes, prices_by_value))
        << what << ", minute " << want[i].minute;
  }
}

// The source day as the reader gives it back: quotes of each minute in the file's row order
// (expiry, strike's bit pattern, puts first), sorted here independently of the writer.
std::vector<ChainSnapshot> in_row_order(std::vector<ChainSnapshot> day) {
  for (ChainSnapshot& s : day) {
    std::stable_sort(s.quotes.begin(), s.quotes.end(), [](const auto& a, const auto& b) {
      const auto key = [](const OptionQuote& q) {
        return std::tuple(q.expiry, std::bit_cast<std::uint64_t>(q.strike),
                          q.right != OptionType::put);
      };
      return key(a) < key(b);
    });
  }
  return day;
}

std::expected<std::vector<ChainSnapshot>, StoreError> read_day(const fs::path& file) {
  DayReadRequest request;  // the fixtures' own coverage: nothing is cut
  request.max_dte = 45;
  request.session_start_minute = 570;
  request.session_end_minute = 960;
  auto days = read_cached_days({{19797, file}}, request);
  if (!days) return std::unexpected(std::move(days.error()));
  if (!days->unserved.empty()) return std::unexpected(std::move(days->unserved.front().reason));
  return std::move(days->days.front());
}

TEST(DayFilesXcheck, DuckDbWrittenDaysReadLikeOurs) {
  std::vector<Fixture> fixtures = generated_days();
  for (Fixture& day : extreme_days(1439)) fixtures.push_back(std::move(day));
  fixtures.push_back(two_groups_day());
  testing::TempFolder folder;
  write_fixtures(folder.path(), fixtures);
  run_script("write_day_variants.mjs", folder.path());

  const char* variants[] = {"v1_zstd",      "v2_zstd",      "default_codec",
                            "uncompressed", "groups_10000", "reordered"};
  for (const Fixture& f : fixtures) {
    const auto ours = read_day(folder / (f.name + ".parquet"));
    ASSERT_TRUE(ours) << f.name << ": " << ours.error().cause;
    expect_same_day(*ours, in_row_order(f.snapshots), f.price_scale.has_value(), f.name);
    for (const char* variant : variants) {
      const std::string name = f.name + "." + variant;
      const auto theirs = read_day(folder / (name + ".parquet"));
      ASSERT_TRUE(theirs) << name << ": " << theirs.error().cause;
      expect_same_day(*theirs, *ours, false, name);
    }
  }

  const struct {
    std::string file;
    std::string cause;
  } refused[] = {
      {"cents.null.parquet", "column spot: null values are not supported"},
      {"cents.gzip.parquet", "column minute_et: compression GZIP is not supported"},
  };
  for (const auto& r : refused) {
    const auto path = folder / r.file;
    const auto read = read_day(path);
    ASSERT_FALSE(read) << r.file;
    // Pages this reader cannot decode make the day damaged: the file goes, the day is fetched
    // again.
    EXPECT_EQ(read.error(),
              StoreError::format(path.string(), r.cause + "; the damaged day file was removed"));
    EXPECT_FALSE(fs::exists(path)) << r.file;
  }
}

}  // namespace
}  // namespace kestrune
