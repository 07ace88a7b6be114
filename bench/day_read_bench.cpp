// Reading day files, against a reference measured in the same run: ZSTD decompression alone of
// the same pages. Decoding is everything from the file's bytes to the seven columns' values
// (the group's chunks read, page headers, decompression and value decoding), on one thread.
//
//   build/release/bench/day_read_bench --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true
//
// Days: a day of the year market (5-minute bars, 726 quotes a bar) and a heavy day (1-minute
// bars, 19,998 quotes a minute, 7.8 million rows), both at cent prices, written by the day file
// writer. The reference decompresses each chunk's pages into one buffer, the memory a column
// array takes. BM_Decode*: x_zstd, decoding's thread CPU time over the reference's (the two
// interleaved, summed over the same iterations); x_checksums, decoding's time over its own
// with page checksums ignored (interleaved the same way, the two taking turns in going first).
// BM_Snapshots*: x_zstd for reading the whole day into snapshots instead. BM_ReadDayMeta times
// read_day_meta of one file (open, fstat, footer, metadata).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/cent_days.hpp"
#include "bench/thread_seconds.hpp"
#include "files/testing/temp_folder.hpp"
#include "parquet/column_chunk_reader.hpp"
#include "parquet/metadata_reader.hpp"
#include "parquet/scratch_buffer.hpp"
#include "parquet/zstd_decompressor.hpp"
#include "store/day_file_writer.hpp"
#include "store/day_reader.hpp"
#include "store/read_day_meta.hpp"

namespace kestrune {
namespace {

struct WrittenDay {
  testing::TempFolder folder;
  std::filesystem::path path;
  std::int32_t day = 0;
  std::uint64_t rows = 0;
};

std::unique_ptr<WrittenDay> write_day(const std::vector<ChainSnapshot>& snapshots) {
  auto written = std::make_unique<WrittenDay>();
  written->path = written->folder / "day.parquet";
  written->day = snapshots.front().day;
  written->rows = rows_of(snapshots);
  const DayMeta meta{2,
                     written->day,
                     "SPXW",
                     "SPX",
                     1,
                     {written->day + 10, 570, 960},
                     snapshots.size(),
                     written->rows,
                     std::nullopt};
  if (!write_day_file(written->path, meta, pointers(snapshots))) return nullptr;
  return written;
}

const WrittenDay* year_file() {
  static const auto written = write_day(year_day());
  return written.get();
}

const WrittenDay* heavy_file() {
  static const auto written = write_day(heavy_day());
  return written.get();
}

// The compressed pages of every chunk with their stated sizes, gathered before timing.
struct Page {
  std::vector<std::uint8_t> body;
  std::size_t size = 0;
};
using Chunk = std::vector<Page>;

std::vector<Chunk> chunks_of(const OpenDayFile& open) {
  std::vector<Chunk> chunks;
  const auto source = open.source();
  for (const parquet::RowGroup& group : open.footer.metadata.row_groups) {
    for (const parquet::ColumnChunk& column : group.columns) {
      const parquet::ColumnMetaData& m = column.meta_data;
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(m.total_compressed_size));
      if (!source.read(static_cast<std::uint64_t>(m.data_page_offset), bytes)) return {};
      Chunk& chunk = chunks.emplace_back();
      std::size_t pos = 0;
      while (pos < bytes.size()) {
        const auto header = parquet::read_page_header(
            {reinterpret_cast<const char*>(bytes.data()) + pos, bytes.size() - pos});
        if (!header) return {};
        pos += header->length;
        const auto size = static_cast<std::size_t>(header->header.compressed_page_size);
        chunk.push_back({{bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                          bytes.begin() + static_cast<std::ptrdiff_t>(pos + size)},
                         static_cast<std::size_t>(header->header.uncompressed_page_size)});
        pos += size;
      }
    }
  }
  return chunks;
}

// Each chunk's pages one after the other into one buffer, as a reader that only decompressed
// would leave them: the same bytes written to memory as a column array takes.
bool decompress_chunks(const std::vector<Chunk>& chunks, parquet::ZstdDecompressor& zstd,
                       std::vector<std::uint8_t>& out) {
  for (const Chunk& chunk : chunks) {
    std::size_t size = 0;
    for (const Page& page : chunk) size += page.size;
    if (out.size() < size) out.resize(size);
    std::size_t at = 0;
    for (const Page& page : chunk) {
      if (!zstd.decompress(page.body, std::span(out).subspan(at, page.size))) return false;
      at += page.size;
    }
  }
  return true;
}

struct Columns {
  parquet::ScratchBuffer<std::int32_t> ints;
  parquet::ScratchBuffer<double> doubles;
  parquet::ScratchBuffer<std::uint8_t> booleans;
};

// Every column of every row group into buffers of its type, each group's chunks read at once
// as the day reader reads them.
bool decode_columns(const OpenDayFile& open, parquet::ColumnChunkReader& reader, Columns& out) {
  const auto columns = parquet::flat_columns(open.footer.metadata);
  if (!columns) return false;
  std::vector<const parquet::LeafColumn*> all;
  for (const parquet::LeafColumn& column : *columns) all.push_back(&column);
  const auto source = open.source();
  for (std::size_t g = 0; g < open.footer.metadata.row_groups.size(); ++g) {
    const auto rows = parquet::group_rows(open.footer, g);
    if (!rows) return false;
    const auto loaded = reader.load_chunks(source, open.footer, g, all);
    if (!loaded) return false;
    for (const parquet::LeafColumn& column : *columns) {
      std::expected<void, parquet::ReadError> read;
      switch (*column.element->type) {
        case parquet::PhysicalType::int32:
          read = reader.read(source, open.footer, g, column, out.ints.get(*rows), *loaded);
          break;
        case parquet::PhysicalType::double_:
          read = reader.read(source, open.footer, g, column, out.doubles.get(*rows), *loaded);
          break;
        default:
          read = reader.read(source, open.footer, g, column, out.booleans.get(*rows), *loaded);
      }
      if (!read) return false;
    }
  }
  return true;
}

DayReadRequest whole_day() {
  DayReadRequest request;
  request.max_dte = 10;
  request.session_start_minute = 570;
  request.session_end_minute = 960;
  return request;
}

// Decoding against the reference, interleaved so both see the same machine.
void decode_day(benchmark::State& state, const WrittenDay* written) {
  if (written == nullptr) return state.SkipWithError("the day file could not be written");
  auto open = read_day_meta(written->path);
  if (!open || !*open) return state.SkipWithError("the day file could not be opened");
  const std::vector<Chunk> chunks = chunks_of(**open);
  parquet::ZstdDecompressor zstd;
  parquet::ColumnChunkReader reader;
  parquet::ColumnChunkReader unchecked(parquet::PageChecksums::ignore);
  std::vector<std::uint8_t> decompressed;
  Columns columns;
  double reference = 0;
  double decoding = 0;
  double unchecked_decoding = 0;
  bool ok = true;
  bool checked_first = true;
  for (auto _ : state) {
    reference += seconds_of([&] { ok &= decompress_chunks(chunks, zstd, decompressed); });
    // The two decodings take turns in going first, so neither gains from the other's caches.
    const auto checked = [&] {
      decoding += seconds_of([&] { ok &= decode_columns(**open, reader, columns); });
    };
    const auto plain = [&] {
      unchecked_decoding += seconds_of([&] { ok &= decode_columns(**open, unchecked, columns); });
    };
    if (checked_first) {
      checked();
      plain();
    } else {
      plain();
      checked();
    }
    checked_first = !checked_first;
  }
  if (!ok || chunks.empty()) return state.SkipWithError("a read failed");
  state.counters["rows"] = static_cast<double>(written->rows);
  state.counters["x_zstd"] = decoding / reference;
  state.counters["x_checksums"] = decoding / unchecked_decoding;
}

// The whole day into snapshots (both passes, the quotes allocated anew each time, a thread's
// buffers kept from day to day as a load keeps them), against the same reference.
void snapshots_of_day(benchmark::State& state, const WrittenDay* written) {
  if (written == nullptr) return state.SkipWithError("the day file could not be written");
  auto open = read_day_meta(written->path);
  if (!open || !*open) return state.SkipWithError("the day file could not be opened");
  const std::vector<Chunk> chunks = chunks_of(**open);
  parquet::ZstdDecompressor zstd;
  std::vector<std::uint8_t> decompressed;
  DayReadBuffers buffers;
  const DayReadRequest request = whole_day();
  double reference = 0;
  double reading = 0;
  bool ok = true;
  for (auto _ : state) {
    reference += seconds_of([&] { ok &= decompress_chunks(chunks, zstd, decompressed); });
    reading += seconds_of([&] {
      auto day = read_day_snapshots({written->day, written->path}, request, buffers);
      ok &= day.has_value() && !day->unserved;
      benchmark::DoNotOptimize(day);
    });
  }
  if (!ok || chunks.empty()) return state.SkipWithError("a read failed");
  state.counters["rows"] = static_cast<double>(written->rows);
  state.counters["x_zstd"] = reading / reference;
}

void BM_DecodeYearMarketDay(benchmark::State& state) {
  decode_day(state, year_file());
}
BENCHMARK(BM_DecodeYearMarketDay)->Unit(benchmark::kMillisecond);

void BM_DecodeHeavyDay(benchmark::State& state) {
  decode_day(state, heavy_file());
}
BENCHMARK(BM_DecodeHeavyDay)->Unit(benchmark::kMillisecond);

void BM_SnapshotsOfYearMarketDay(benchmark::State& state) {
  snapshots_of_day(state, year_file());
}
BENCHMARK(BM_SnapshotsOfYearMarketDay)->Unit(benchmark::kMillisecond);

void BM_SnapshotsOfHeavyDay(benchmark::State& state) {
  snapshots_of_day(state, heavy_file());
}
BENCHMARK(BM_SnapshotsOfHeavyDay)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadDayMeta(benchmark::State& state) {
  const WrittenDay* written = year_file();
  if (written == nullptr) return state.SkipWithError("the day file could not be written");
  for (auto _ : state) {
    auto open = read_day_meta(written->path);
    if (!open || !*open) return state.SkipWithError("the day file could not be opened");
    benchmark::DoNotOptimize(open);
  }
}
BENCHMARK(BM_ReadDayMeta)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
