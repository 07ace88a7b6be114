// The day cache on the year market (5-minute bars, 252 sessions, quotes on the option tick,
// written over the calendar range) against DuckDB on the same files, in one run:
//
//   build/release/bench/cache_bench        (needs store/xcheck/node_modules: scripts/install-deps)
//
// - read on one thread: read_cached_days building the year's snapshots, as a load does, against
//   DuckDB (threads=1) summing the same seven columns, the two in turns (3 of each after a
//   warm-up, each side their median); goal: our rows/s over DuckDB's >= 1.0;
// - size: our bytes over DuckDB's COPY of the same rows (same order, ZSTD 3); goal <= 1.2;
// - the same read at 1, 2, 4 … threads up to the cores this process may run on (taskset):
//   rate(N) / (N · rate(1)) >= 0.8, with the CPU time of all threads beside it (a shared machine
//   lowers the rate, not the CPU per row) and the speed-up over the cores an arithmetic loop
//   finds free at that moment;
// - reported without goal: the columns alone (every file's metadata and all seven columns
//   decoded and summed by the decoder below, no snapshots) on one thread against DuckDB in the
//   same way, the year written on one thread against DuckDB's COPY (threads=1, from tables
//   in memory; DuckDB does not fsync, we do), write_cached_days on every core, DuckDB at N
//   threads, and the size ratio of the unrounded (float) year.
// The page cache is warmed by reading every file once; times are medians of 5 after a warm-up.

#include <oneapi/tbb/global_control.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/alternating_medians.hpp"
#include "bench/usable_cores.hpp"
#include "bench/year_cache.hpp"
#include "engine/parallel_points.hpp"
#include "json/parse.hpp"
#include "parquet/column_chunk_reader.hpp"
#include "parquet/flat_schema.hpp"
#include "store/day_columns.hpp"
#include "store/read_cached_days.hpp"
#include "store/read_day_meta.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Limit = oneapi::tbb::global_control;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median_of_5(const std::function<void()>& run) {
  run();
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    run();
    times.push_back(seconds_since(start));
  }
  std::sort(times.begin(), times.end());
  return times[2];
}

// CPU seconds of every thread of the process.
double process_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall and CPU time (all threads summed) of the same runs, each the median of 5 after a
// warm-up. On a machine other work shares, wall time says how many cores were free; CPU time
// says whether the work per row grew with the threads.
struct Times {
  double wall = 0;
  double cpu = 0;
};

Times medians_of_5(const std::function<void()>& run) {
  run();
  std::vector<double> walls;
  std::vector<double> cpus;
  for (int i = 0; i < 5; ++i) {
    const double cpu_start = process_seconds();
    const auto start = Clock::now();
    run();
    walls.push_back(seconds_since(start));
    cpus.push_back(process_seconds() - cpu_start);
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  return {walls[2], cpus[2]};
}

// What decoding a day file yields: its rows and the sums of its columns.
struct ColumnSums {
  std::uint64_t rows = 0;
  std::int64_t minute = 0;
  std::int64_t expiry = 0;
  std::int64_t calls = 0;
  std::int64_t scaled_bid = 0;  // stored integers, when the day is scaled
  std::int64_t scaled_ask = 0;
  double strike = 0;
  double bid = 0;  // stored doubles, when it is not
  double ask = 0;
  double spot = 0;

  void add(const ColumnSums& o) {
    rows += o.rows;
    minute += o.minute;
    expiry += o.expiry;
    calls += o.calls;
    scaled_bid += o.scaled_bid;
    scaled_ask += o.scaled_ask;
    strike += o.strike;
    bid += o.bid;
    ask += o.ask;
    spot += o.spot;
  }
};

// One thread's reader and arrays, reused from file to file.
struct DecodeBuffers {
  parquet::ColumnChunkReader chunks;
  std::vector<std::int32_t> ints;
  std::vector<double> doubles;
  std::vector<std::uint8_t> booleans;
};

class BufferPool {
 public:
  std::unique_ptr<DecodeBuffers> take() {
    std::lock_guard guard(lock_);
    if (free_.empty()) return std::make_unique<DecodeBuffers>();
    auto buffers = std::move(free_.back());
    free_.pop_back();
    return buffers;
  }
  void give(std::unique_ptr<DecodeBuffers> buffers) {
    std::lock_guard guard(lock_);
    free_.push_back(std::move(buffers));
  }

 private:
  std::mutex lock_;
  std::vector<std::unique_ptr<DecodeBuffers>> free_;
};

template <class T>
void sum_into(const std::vector<T>& values, auto& total) {
  for (const T value : values) total += value;
}

// The metadata and all seven columns of one file, as our reader finds and decodes them.
ColumnSums decode_file(const fs::path& path, DecodeBuffers& buffers) {
  auto opened = read_day_meta(path);
  if (!opened || !*opened) throw std::runtime_error("cannot open " + path.string());
  const OpenDayFile& day = **opened;
  auto columns = parquet::flat_columns(day.footer.metadata);
  if (!columns) throw std::runtime_error(columns.error());
  const bool scaled = day.meta.price_scale.has_value();
  const auto column = [&](std::string_view name, DayColumnType type) {
    auto found = find_day_column(*columns, name, type);
    if (!found) throw std::runtime_error(found.error());
    return *found;
  };
  const parquet::ByteSource source = day.source();
  ColumnSums sums;
  for (std::size_t group = 0; group < day.footer.metadata.row_groups.size(); ++group) {
    const std::size_t rows = parquet::group_rows(day.footer, group).value();
    sums.rows += rows;
    buffers.ints.resize(rows);
    buffers.doubles.resize(rows);
    buffers.booleans.resize(rows);
    const auto read_ints = [&](std::string_view name, DayColumnType type, std::int64_t& total) {
      if (!buffers.chunks.read(source, day.footer, group, *column(name, type),
                               std::span<std::int32_t>(buffers.ints))) {
        throw std::runtime_error("cannot decode " + std::string(name));
      }
      sum_into(buffers.ints, total);
    };
    const auto read_doubles = [&](std::string_view name, double& total) {
      if (!buffers.chunks.read(source, day.footer, group, *column(name, DayColumnType::double_),
                               std::span<double>(buffers.doubles))) {
        throw std::runtime_error("cannot decode " + std::string(name));
      }
      sum_into(buffers.doubles, total);
    };
    read_ints("minute_et", DayColumnType::minute, sums.minute);
    read_ints("expiry", DayColumnType::int32, sums.expiry);
    read_doubles("strike", sums.strike);
    if (!buffers.chunks.read(source, day.footer, group, *column("is_call", DayColumnType::boolean),
                             std::span<std::uint8_t>(buffers.booleans))) {
      throw std::runtime_error("cannot decode is_call");
    }
    sum_into(buffers.booleans, sums.calls);
    if (scaled) {
      read_ints("bid", DayColumnType::int32, sums.scaled_bid);
      read_ints("ask", DayColumnType::int32, sums.scaled_ask);
    } else {
      read_doubles("bid", sums.bid);
      read_doubles("ask", sums.ask);
    }
    read_doubles("spot", sums.spot);
  }
  return sums;
}

ColumnSums decode_all(const std::vector<fs::path>& files, std::size_t threads, BufferPool& pool) {
  std::vector<ColumnSums> per_file(files.size());
  parallel_points(files.size(), threads, [&](std::uint64_t i) {
    auto buffers = pool.take();
    per_file[i] = decode_file(files[i], *buffers);
    pool.give(std::move(buffers));
    return true;
  });
  ColumnSums total;
  for (const ColumnSums& sums : per_file) total.add(sums);
  return total;
}

std::vector<fs::path> day_files(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".parquet") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::uint64_t bytes_of(const std::vector<fs::path>& files) {
  std::uint64_t bytes = 0;
  for (const fs::path& file : files) bytes += fs::file_size(file);
  return bytes;
}

void warm(const std::vector<fs::path>& files) {
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
}

// One JSON line from the DuckDB script.
json::Value duckdb(const std::string& arguments) {
  const std::string script = std::string(KESTRUNE_XCHECK_DIR) + "/cache_bench.mjs";
  const std::string command = "node '" + script + "' " + arguments;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) throw std::runtime_error("cannot start node");
  std::string out;
  char chunk[4096];
  while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe.get())) out.append(chunk, n);
  auto value = json::parse(out);
  if (!value) throw std::runtime_error("DuckDB script failed: " + out);
  return *value;
}

double member_number(const json::Value& value, std::string_view name) {
  for (const auto& member : value.as_object()) {
    if (member.name == name) return member.value.as_double();
  }
  throw std::runtime_error("no member " + std::string(name));
}

std::string member_text(const json::Value& value, std::string_view name) {
  for (const auto& member : value.as_object()) {
    if (member.name == name) return std::string(member.value.as_string());
  }
  throw std::runtime_error("no member " + std::string(name));
}

class BenchFolder {
 public:
  BenchFolder()
      : path_(fs::temp_directory_path() / ("kestrune-cache-bench-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~BenchFolder() { fs::remove_all(path_); }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

// How many of `threads` cores are free now: the same fixed arithmetic on each thread, its wall
// time on one thread over that on all of them, times the threads (median of 3).
double free_cores(std::size_t threads) {
  const auto spin = [] {
    std::uint64_t x = 1;
    for (int i = 0; i < 50'000'000; ++i) {
      x = x * 6364136223846793005u + 1442695040888963407u;
      asm volatile("" : "+r"(x));  // kept: the loop must run, its result is not used
    }
  };
  const auto wall = [&](std::size_t n) {
    const auto start = Clock::now();
    {
      std::vector<std::jthread> workers;
      for (std::size_t t = 0; t < n; ++t) workers.emplace_back(spin);
    }
    return seconds_since(start);
  };
  std::vector<double> ratios;
  for (int i = 0; i < 3; ++i) ratios.push_back(wall(1) / wall(threads));
  std::sort(ratios.begin(), ratios.end());
  return ratios[1] * static_cast<double>(threads);
}

const char* verdict(bool met) {
  return met ? "met" : "MISSED";
}

void run() {
  const std::size_t cores = usable_cores();
  std::printf("cores: %zu\n", cores);
  BenchFolder folder;
  const SeriesKey key{"SPXW", 5};
  const std::vector<ChainSnapshot> year = rounded_market(year_config());

  // The year written day by day, as loads leave it: on one thread, then in one call on all.
  double write_one_thread = 0;
  {
    const Limit one(Limit::max_allowed_parallelism, 1);
    const auto start = Clock::now();
    write_series(folder / "ours", key, year);
    write_one_thread = seconds_since(start);
  }
  const fs::path series = *series_dir(folder / "ours", key);
  const std::vector<fs::path> files = day_files(series);
  double write_all_cores = 0;
  {
    const fs::path all = folder / "all";
    create_folders(*series_dir(all, key)).value();
    const auto start = Clock::now();
    if (!write_cached_days(all, key, "SPX", Coverage{year.back().day + 30, 570, 960},
                           year.front().day, year.back().day, year, year.back().day)) {
      throw std::runtime_error("write_cached_days failed");
    }
    write_all_cores = seconds_since(start);
  }
  warm(files);

  const auto days = *day_files_in_range(folder / "ours", key, year.front().day, year.back().day);
  const DayReadRequest request{30, 570, 960, 0.04, 0, false, 5};
  const auto read_year = [&] { return read_cached_days(days, request).value(); };
  std::uint64_t quotes = 0;
  for (const auto& day : read_year().days) {
    for (const ChainSnapshot& snapshot : day) quotes += snapshot.quotes.size();
  }

  BufferPool pool;
  ColumnSums ours;
  // Each of ours against DuckDB's in turns, each side the median of its turns: the load on a
  // shared machine moves within seconds.
  json::Value duck_one;
  const auto duck_read = [&] {
    duck_one = duckdb("read '" + series.string() + "' 1");
    return member_number(duck_one, "seconds");
  };
  const auto [reader_one, duck_seconds] = alternating_medians(
      3,
      [&] {
        const Limit one(Limit::max_allowed_parallelism, 1);
        return median_of_5([&] { read_year(); });
      },
      duck_read);
  const auto [columns_one, duck_columns_seconds] = alternating_medians(
      3, [&] { return median_of_5([&] { ours = decode_all(files, 1, pool); }); }, duck_read);
  const double rows = static_cast<double>(ours.rows);
  const double duck_rate = rows / duck_seconds;
  const double read_ratio = (rows / reader_one) / duck_rate;
  const bool same = member_text(duck_one, "rows") == std::to_string(ours.rows) &&
                    member_text(duck_one, "minute") == std::to_string(ours.minute) &&
                    member_text(duck_one, "expiry") == std::to_string(ours.expiry) &&
                    member_text(duck_one, "calls") == std::to_string(ours.calls) &&
                    member_text(duck_one, "bid") == std::to_string(ours.scaled_bid) &&
                    member_text(duck_one, "ask") == std::to_string(ours.scaled_ask);
  std::printf("files: %zu, rows: %llu, DuckDB's counts and integer sums %s, snapshots' quotes %s\n",
              files.size(), static_cast<unsigned long long>(ours.rows), same ? "agree" : "DIFFER",
              quotes == ours.rows ? "agree" : "DIFFER");
  std::printf(
      "read, 1 thread: read_cached_days (snapshots built) %.1f M rows/s, DuckDB %.1f M rows/s, "
      "ratio %.3f (goal >= 1.0) %s\n",
      rows / reader_one / 1e6, duck_rate / 1e6, read_ratio, verdict(read_ratio >= 1.0));
  std::printf("read, 1 thread, the columns alone (no snapshots): %.1f M rows/s, over DuckDB %.3f\n",
              rows / columns_one / 1e6, duck_columns_seconds / columns_one);

  fs::create_directories(folder / "duck");
  const json::Value copied =
      duckdb("copy '" + series.string() + "' '" + (folder / "duck").string() + "'");
  const double size_ratio = static_cast<double>(bytes_of(files)) / member_number(copied, "bytes");
  std::printf("size: ours %.3f B/row, DuckDB %.3f B/row, ratio %.3f (goal <= 1.2) %s\n",
              static_cast<double>(bytes_of(files)) / rows, member_number(copied, "bytes") / rows,
              size_ratio, verdict(size_ratio <= 1.2));
  std::printf("write, 1 thread: ours %.0f ms (with fsync), DuckDB COPY %.0f ms, ratio %.3f\n",
              write_one_thread * 1e3, member_number(copied, "seconds") * 1e3,
              write_one_thread / member_number(copied, "seconds"));
  std::printf("write_cached_days, all cores, the year in one call: %.0f ms\n",
              write_all_cores * 1e3);

  std::vector<std::size_t> thread_counts;
  for (std::size_t n = 1; n < cores; n *= 2) thread_counts.push_back(n);
  thread_counts.push_back(cores);
  Times one_thread;
  for (const std::size_t n : thread_counts) {
    const Limit limit(Limit::max_allowed_parallelism, n);
    const Times times = medians_of_5([&] { read_year(); });
    if (n == 1) one_thread = times;
    const double speed_up = one_thread.wall / times.wall;
    const double efficiency = speed_up / static_cast<double>(n);
    const double free = free_cores(n);
    std::printf(
        "read, %zu threads: %.1f M rows/s, efficiency %.3f (goal >= 0.8) %s; CPU time of one "
        "thread's over all threads' %.3f; cores free %.1f, efficiency over them %.3f\n",
        n, rows / times.wall / 1e6, efficiency, verdict(efficiency >= 0.8),
        one_thread.cpu / times.cpu, free, speed_up / free);
  }
  const json::Value duck_all = duckdb("read '" + series.string() + "' " + std::to_string(cores));
  std::printf("DuckDB read, %zu threads: %.1f M rows/s\n", cores,
              rows / member_number(duck_all, "seconds") / 1e6);

  // Unrounded model prices: every day is stored as doubles.
  const fs::path floats = folder / "float";
  write_series(floats, key, generate_synthetic_market(year_config()));
  const std::vector<fs::path> float_files = day_files(*series_dir(floats, key));
  fs::create_directories(folder / "float-duck");
  const json::Value float_copied = duckdb("copy '" + series_dir(floats, key)->string() + "' '" +
                                          (folder / "float-duck").string() + "'");
  std::printf("size, unrounded year: ours %.3f B/row, DuckDB %.3f B/row, ratio %.3f\n",
              static_cast<double>(bytes_of(float_files)) / rows,
              member_number(float_copied, "bytes") / rows,
              static_cast<double>(bytes_of(float_files)) / member_number(float_copied, "bytes"));
}

}  // namespace
}  // namespace kestrune

int main() {
  kestrune::run();
}
