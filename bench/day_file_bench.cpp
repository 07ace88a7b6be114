// Writing a day file, against a reference measured in the same run: ZSTD level 3 of the same
// seven columns' PLAIN bytes. The write path is everything from the snapshots to the file's
// bytes (gather, row order, price scale, encode, compress), the bytes going nowhere.
//
//   build/release/bench/day_file_bench --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true
//
// Days: a day of the year market (5-minute bars, 726 quotes a bar) and a heavy day (1-minute
// bars, 19,998 quotes a minute, 7.8 million rows), both at cent prices. Counters: rows;
// file_bytes; x_plain_zstd, the write path's thread CPU time over the reference's;
// x_checksums, the write path's over its own without page checksums (interleaved, in both
// orders; the time shown is one write's with them); and for the row order, x_permutation, a
// four-key std::sort of the rows over the ranked counting sort the writer uses (the two orders
// are checked equal).

#include <benchmark/benchmark.h>
#include <zstd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/cent_days.hpp"
#include "bench/thread_seconds.hpp"
#include "parquet/table_writer.hpp"
#include "store/day_table.hpp"
#include "store/row_order.hpp"

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;

// The bytes of the whole file, counted and dropped.
std::uint64_t write_path(const std::vector<const ChainSnapshot*>& snapshots,
                         const parquet::TableOptions& options = {}) {
  const DayTable day(snapshots);
  std::uint64_t bytes = 0;
  const parquet::ByteSink sink = [&bytes](std::string_view written) {
    bytes += written.size();
    return std::expected<void, std::string>{};
  };
  if (!parquet::write_table(day.table("{}"), sink, options)) return 0;
  return bytes;
}

// The seven columns' PLAIN bytes in arrival order (is_call packed eight to a byte).
std::vector<std::string> plain_columns(const std::vector<ChainSnapshot>& day) {
  std::vector<std::string> columns(7);
  std::uint64_t row = 0;
  auto append = [&columns](int c, auto value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    columns[c].append(bytes, sizeof value);
  };
  for (const ChainSnapshot& s : day) {
    for (const OptionQuote& q : s.quotes) {
      append(0, std::int32_t{s.minute});
      append(1, q.expiry);
      append(2, q.strike);
      if (row % 8 == 0) columns[3] += '\0';
      if (q.right == OptionType::call) columns[3].back() |= static_cast<char>(1 << (row % 8));
      append(4, q.bid);
      append(5, q.ask);
      append(6, s.spot);
      ++row;
    }
  }
  return columns;
}

std::uint64_t compress_columns(ZSTD_CCtx* context, const std::vector<std::string>& columns,
                               std::string& frame) {
  std::uint64_t bytes = 0;
  for (const std::string& column : columns) {
    frame.resize(ZSTD_compressBound(column.size()));
    bytes +=
        ZSTD_compressCCtx(context, frame.data(), frame.size(), column.data(), column.size(), 3);
  }
  return bytes;
}

// Seconds of the reference, the best of a few so a cold cache does not flatter the ratio.
double plain_zstd_seconds(const std::vector<ChainSnapshot>& day) {
  const std::vector<std::string> columns = plain_columns(day);
  const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(),
                                                                     ZSTD_freeCCtx);
  std::string frame;
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    best = std::min(best, seconds_of([&] {
                      benchmark::DoNotOptimize(compress_columns(context.get(), columns, frame));
                    }));
  }
  return best;
}

void write_day(benchmark::State& state, const std::vector<ChainSnapshot>& day) {
  const auto snapshots = pointers(day);
  const double reference = plain_zstd_seconds(day);
  std::uint64_t bytes = 0;
  std::uint64_t unchecked_bytes = 0;
  double seconds = 0;
  double unchecked_seconds = 0;
  // One write untimed, so that no timed one maps the memory the reference left; then both
  // orders in every iteration.
  bytes = write_path(snapshots);
  for (auto _ : state) {
    const double first = seconds_of([&] { bytes = write_path(snapshots); });
    unchecked_seconds += seconds_of([&] {
      unchecked_bytes = write_path(snapshots, {.page_checksums = false});
      unchecked_bytes = write_path(snapshots, {.page_checksums = false});
    });
    const double second = seconds_of([&] { bytes = write_path(snapshots); });
    seconds += first + second;
    state.SetIterationTime((first + second) / 2);
  }
  if (bytes == 0 || unchecked_bytes == 0) state.SkipWithError("the table writer failed");
  const double per_run = seconds / 2 / static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(rows_of(day));
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.counters["x_plain_zstd"] = per_run / reference;
  state.counters["x_checksums"] = seconds / unchecked_seconds;
}

void BM_WriteYearMarketDay(benchmark::State& state) {
  write_day(state, year_day());
}
BENCHMARK(BM_WriteYearMarketDay)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_WriteHeavyDay(benchmark::State& state) {
  write_day(state, heavy_day());
}
BENCHMARK(BM_WriteHeavyDay)->Unit(benchmark::kMillisecond)->UseManualTime();

struct Rows {
  std::vector<std::uint16_t> minute;
  std::vector<std::int32_t> expiry;
  std::vector<double> strike;
  std::unique_ptr<bool[]> is_call;
  std::size_t n = 0;
};

Rows gathered(const std::vector<ChainSnapshot>& day) {
  Rows rows;
  rows.n = rows_of(day);
  rows.is_call = std::make_unique<bool[]>(rows.n);
  std::size_t i = 0;
  for (const ChainSnapshot& s : day) {
    for (const OptionQuote& q : s.quotes) {
      rows.minute.push_back(s.minute);
      rows.expiry.push_back(q.expiry);
      rows.strike.push_back(q.strike);
      rows.is_call[i++] = q.right == OptionType::call;
    }
  }
  return rows;
}

std::vector<std::uint32_t> four_key_sort(const Rows& rows) {
  std::vector<std::uint32_t> order(rows.n);
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::tuple(rows.expiry[a], std::bit_cast<std::uint64_t>(rows.strike[a]), rows.is_call[a],
                      rows.minute[a]) < std::tuple(rows.expiry[b],
                                                   std::bit_cast<std::uint64_t>(rows.strike[b]),
                                                   rows.is_call[b], rows.minute[b]);
  });
  return order;
}

void BM_RowOrderOfHeavyDay(benchmark::State& state) {
  const Rows rows = gathered(heavy_day());
  const auto snapshots = pointers(heavy_day());
  const auto sort_start = Clock::now();
  const std::vector<std::uint32_t> sorted = four_key_sort(rows);
  const double sort_seconds = std::chrono::duration<double>(Clock::now() - sort_start).count();
  const RowOrder order = day_row_order(snapshots);
  if (!std::ranges::equal(sorted, order.span())) {
    state.SkipWithError("the two row orders differ");
  }
  const auto start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(day_row_order(snapshots));
  const double per_run = std::chrono::duration<double>(Clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(rows.n);
  state.counters["sort_ms"] = sort_seconds * 1e3;
  state.counters["x_permutation"] = sort_seconds / per_run;
}
BENCHMARK(BM_RowOrderOfHeavyDay)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
