// A day cache that another process, a killed writer, the disk or a hand has spoiled: what a
// load from the cache alone answers, what is left on disk, and that a load with a data source
// then answers the right rows, fetching only the spoiled day.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/chain_loader.hpp"
#include "app/tests/loader_fixture.hpp"
#include "app/tests/scripted_fetcher.hpp"
#include "files/testing/odd_objects.hpp"
#include "parquet/footer.hpp"
#include "parquet/metadata_writer.hpp"
#include "store/coverage.hpp"
#include "store/day_meta.hpp"
#include "store/write_cached_days.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

using testing::as_read_back;
using testing::chain_request;
using testing::FetchGate;
using testing::kJan8;
using testing::market;
using testing::ScriptedFetcher;

constexpr std::int32_t kSpoiled = kJan8 + 1;

parquet::Footer footer_of(const std::string& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  auto footer = parquet::read_footer(parquet::ByteSource::of_bytes({data, bytes.size()}));
  if (!footer) throw std::runtime_error("footer: " + footer.error().message);
  return std::move(*footer);
}

// The file with its footer changed and written again after the column data.
void rewrite_footer(const fs::path& path, const std::function<void(parquet::FileMetaData&)>& edit) {
  const std::string bytes = testing::file_text(path);
  parquet::Footer footer = footer_of(bytes);
  edit(footer.metadata);
  std::string rewritten = bytes.substr(0, footer.data_end);
  std::string metadata;
  parquet::append_file_metadata(metadata, footer.metadata);
  rewritten += metadata;
  const auto length = static_cast<std::uint32_t>(metadata.size());
  for (int shift = 0; shift < 32; shift += 8) rewritten += static_cast<char>(length >> shift);
  rewritten += "PAR1";
  testing::write_text(path, rewritten);
}

void edit_meta(const fs::path& path, const std::function<void(DayMeta&)>& edit) {
  rewrite_footer(path, [&](parquet::FileMetaData& metadata) {
    for (parquet::KeyValue& entry : metadata.key_value_metadata) {
      if (entry.key != kDayMetaKey) continue;
      DayMeta meta = day_meta_from_text(*entry.value).value();
      edit(meta);
      entry.value = day_meta_json(meta);
    }
  });
}

// The first column's chunk overwritten, header and all; the footer is left whole.
void tear_first_chunk(const fs::path& path) {
  std::string bytes = testing::file_text(path);
  const parquet::Footer footer = footer_of(bytes);
  const parquet::ColumnMetaData& chunk = footer.metadata.row_groups.at(0).columns.at(0).meta_data;
  const auto start =
      static_cast<std::size_t>(chunk.dictionary_page_offset.value_or(chunk.data_page_offset));
  bytes.replace(start, static_cast<std::size_t>(chunk.total_compressed_size),
                static_cast<std::size_t>(chunk.total_compressed_size), '\x7f');
  testing::write_text(path, bytes);
}

// One byte of a column's last page changed: the page still decompresses or decodes, but its
// checksum no longer matches.
std::function<void(const fs::path&)> flip_in_chunk(std::size_t column) {
  return [column](const fs::path& path) {
    std::string bytes = testing::file_text(path);
    const parquet::Footer footer = footer_of(bytes);
    const auto& columns = footer.metadata.row_groups.at(0).columns;
    const parquet::ColumnMetaData& chunk =
        columns.at(std::min(column, columns.size() - 1)).meta_data;
    const auto start =
        static_cast<std::size_t>(chunk.dictionary_page_offset.value_or(chunk.data_page_offset));
    bytes.at(start + static_cast<std::size_t>(chunk.total_compressed_size) - 1) ^= 0x01;
    testing::write_text(path, bytes);
  };
}

class DamagedCache : public testing::LoaderTest {
 protected:
  const ChainRequest request = chain_request(kJan8, kJan8 + 2);
  const std::vector<ChainSnapshot> source = market(kJan8, 3);

  // A fresh cache holding `days` of the window.
  void fill(const std::vector<std::int32_t>& days) {
    fs::remove_all(data.path() / "chains");
    fs::create_directories(*series_dir(data.path(), SeriesKey{"SPXW", 5}));
    for (std::int32_t day : days) {
      ASSERT_TRUE(write_cached_days(data.path(), SeriesKey{"SPXW", 5}, "SPX",
                                    Coverage{expiry_horizon(day, 30), 570, 960}, day, day, source,
                                    kJan8 + 10));
    }
  }

  fs::path temporary(std::int32_t day) const { return day_file(day).replace_extension("writing"); }

  // A load with the data source: the right rows, the spoiled day alone fetched (again).
  void expect_reload_fetches(const std::vector<std::int32_t>& days, const std::string& name) {
    ScriptedFetcher fetcher(source);
    auto loaded = load(request, &fetcher);
    ASSERT_TRUE(loaded.has_value()) << name << ": " << static_cast<int>(loaded.error().kind);
    EXPECT_EQ(fetcher.fetched_days(), days) << name;
    EXPECT_EQ(loaded->snapshots, as_read_back(source, request)) << name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(day_file(kSpoiled)))) << name;
  }
};

// Damage the scan sees at the footer removes the file there; damage in a page is met at the
// read-back, which removes the file too: from the cache alone the load then names the day.
TEST_F(DamagedCache, SpoiledDayFilesAreRemovedAndFetchedAgain) {
  const auto scale = [](std::int32_t s) {
    return [s](const fs::path& p) { edit_meta(p, [s](DayMeta& m) { m.price_scale = s; }); };
  };
  const struct {
    std::string name;
    std::function<void(const fs::path&)> spoil;
    bool met_at_read_back;  // else met by the scan, and the cache-only load finds a day missing
  } cases[] = {
      {"a torn chunk under an intact footer", tear_first_chunk, true},
      {"a byte flipped in the first column's page", flip_in_chunk(0), true},
      {"a byte flipped in the last column's page", flip_in_chunk(SIZE_MAX), true},
      {"price_scale 0", scale(0), false},
      {"price_scale 7", scale(7), false},
      {"price_scale -5", scale(-5), false},
      {"price_scale 100000", scale(100000), false},
      {"a row group of -1 rows",
       [](const fs::path& p) {
         rewrite_footer(p, [](parquet::FileMetaData& m) { m.row_groups.at(0).num_rows = -1; });
       },
       false},
      {"a footer row count above its row groups'",
       [](const fs::path& p) { rewrite_footer(p, [](parquet::FileMetaData& m) { ++m.num_rows; }); },
       false},
      {"metadata quotes the rows do not match",
       [](const fs::path& p) { edit_meta(p, [](DayMeta& m) { ++m.quotes; }); }, false},
      {"metadata of no quotes over rows",
       [](const fs::path& p) { edit_meta(p, [](DayMeta& m) { m.quotes = 0; }); }, false},
  };
  for (const auto& c : cases) {
    fill({kJan8, kSpoiled, kJan8 + 2});
    c.spoil(day_file(kSpoiled));

    const auto from_cache = load(request, nullptr);
    ASSERT_FALSE(from_cache.has_value()) << c.name;
    if (c.met_at_read_back) {
      ASSERT_EQ(from_cache.error().kind, CommandError::Kind::store) << c.name;
      const StoreError& error = std::get<StoreError>(from_cache.error().detail);
      EXPECT_EQ(error.path, day_file(kSpoiled).string()) << c.name;
      EXPECT_TRUE(error.cause.ends_with("; the damaged day file was removed")) << error.cause;
    } else {
      EXPECT_EQ(from_cache.error(), CommandError::no_source()) << c.name;
    }
    EXPECT_FALSE(fs::exists(day_file(kSpoiled))) << c.name;
    EXPECT_TRUE(fs::exists(day_file(kJan8))) << c.name;
    expect_reload_fetches({kSpoiled}, c.name);

    // With the source chosen from the start, the same load fetches the day again.
    fill({kJan8, kSpoiled, kJan8 + 2});
    c.spoil(day_file(kSpoiled));
    expect_reload_fetches({kSpoiled}, c.name + ", source chosen");
  }
}

// What stands at a temporary's name never holds or misleads the writer: leftovers of killed
// writers and objects put there are removed (a link is not followed), an empty folder too; a
// folder holding something is refused, naming it.
TEST_F(DamagedCache, ObjectsAtTheTemporaryNamesAreRemovedNotFollowed) {
  const testing::TempFolder outside;
  const fs::path target = outside / "not-the-cache";
  const struct {
    std::string name;
    std::function<void(const fs::path&)> put;
  } cases[] = {
      {"a FIFO", testing::make_fifo},
      {"a link to a file outside the cache",
       [&](const fs::path& p) { fs::create_symlink(target, p); }},
      {"a dangling link", [&](const fs::path& p) { fs::create_symlink(outside / "none", p); }},
      {"an empty folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"a socket", testing::make_socket},
      {"a truncated temporary of a killed writer",
       [](const fs::path& p) { testing::write_text(p, "PAR1\x15\x00"); }},
  };
  for (const auto& c : cases) {
    testing::write_text(target, "outside");
    fill({kJan8, kJan8 + 2});
    c.put(temporary(kSpoiled));
    // A killed writer's temporary of a day this load never writes goes as well.
    testing::write_text(temporary(kJan8 + 20), "PAR1");

    expect_reload_fetches({kSpoiled}, c.name);
    EXPECT_EQ(files_in(5), (std::vector<std::string>{"20240108.parquet", "20240109.parquet",
                                                     "20240110.parquet"}))
        << c.name;
    EXPECT_EQ(testing::file_text(target), "outside") << c.name;
  }

  fill({kJan8, kJan8 + 2});
  fs::create_directory(temporary(kSpoiled));
  testing::write_text(temporary(kSpoiled) / "kept", "");
  ScriptedFetcher fetcher(source);
  EXPECT_EQ(load(request, &fetcher),
            std::unexpected(CommandError::store(
                StoreError::io(temporary(kSpoiled).string(), "Is a directory (os error 21)"))));
  EXPECT_TRUE(fs::exists(temporary(kSpoiled) / "kept"));
  EXPECT_FALSE(fs::exists(day_file(kSpoiled)));
}

// Between the scan and the read-back another process spoils a day the scan found served, or
// rewrites it for a narrower session: the read-back does not serve it, and the same load
// fetches it again.
TEST_F(DamagedCache, ADaySpoiledDuringTheLoadIsFetchedAgainInThatLoad) {
  const struct {
    std::string name;
    std::function<void(const fs::path&)> spoil;
  } cases[] = {
      {"torn", tear_first_chunk},
      {"rewritten for 600 to 900",
       [&](const fs::path&) {
         ASSERT_TRUE(write_cached_days(data.path(), SeriesKey{"SPXW", 5}, "SPX",
                                       Coverage{expiry_horizon(kSpoiled, 30), 600, 900}, kSpoiled,
                                       kSpoiled, source, kJan8 + 10));
       }},
  };
  for (const auto& c : cases) {
    fill({kJan8, kSpoiled});
    FetchGate gate;
    ScriptedFetcher fetcher(source);
    fetcher.scripts[kJan8 + 2].gate = &gate;
    auto loading = std::async(std::launch::async, [&] { return load(request, &fetcher); });
    gate.wait_until_reached();
    c.spoil(day_file(kSpoiled));
    gate.open();
    auto loaded = loading.get();

    ASSERT_TRUE(loaded.has_value()) << c.name << ": " << static_cast<int>(loaded.error().kind);
    EXPECT_EQ(fetcher.fetched_days(), (std::vector<std::int32_t>{kSpoiled, kJan8 + 2})) << c.name;
    EXPECT_EQ(loaded->snapshots, as_read_back(source, request)) << c.name;
    EXPECT_EQ(loaded->report, (LoadReport{fetcher.source, 1, 2})) << c.name;
  }
}

}  // namespace
}  // namespace kestrune
