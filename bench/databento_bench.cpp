// A day of the Databento source decoded from the service's zstd JSON lines into snapshots,
// against a reference measured in the same run: zstd streaming decompression of the same body
// alone, plus simdjson's DOM parse of the decompressed bytes (every document visited).
//
//   build/release/bench/databento_bench --benchmark_repetitions=3
//   --benchmark_report_aggregates_only=true
//
// The argument is the number of cbbo-1m records (one generated day: one-minute bars from 09:30
// to 16:00 of one expiry with as many strikes as it takes). Times are the thread's CPU time, so
// other work on the machine disturbs them less; each iteration decodes three times and keeps the
// best. Counters: records_per_s; x_reference, the decode's best time over the best of three
// reference passes; peak_rss_mb, the process's peak resident size after the decode runs (the
// bodies and the harness included), and rss_growth_mb, what the decode added to it.

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <sys/resource.h>
#include <zstd.h>

#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "databento/day_records.hpp"
#include "databento/testing/fake_databento.hpp"
#include "databento/testing/fake_market.hpp"
#include "engine/synth.hpp"
#include "feed/body_reader.hpp"

namespace kestrune {
namespace {

// The thread's CPU time: both passes run on one thread, and the machine may be shared.
double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr std::int32_t kDay = 19724;  // 2024-01-02
constexpr std::uint64_t kBarsPerDay = 391;
constexpr std::size_t kZstdInputBytes = 8 * 1024;

// A body held in memory, handed out in the transport's read sizes.
class MemoryBody final : public BodySource {
 public:
  explicit MemoryBody(std::string_view bytes) : bytes_(bytes) {}
  std::expected<std::size_t, std::string> read(std::span<char> into) override {
    const std::size_t n = std::min(into.size(), bytes_.size() - at_);
    std::memcpy(into.data(), bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

BodyReader open_memory_body(std::string_view bytes) {
  HttpResponse response{"memory:", 200, std::make_unique<MemoryBody>(bytes), {}};
  auto body = open_body(std::move(response));
  if (!body) throw std::runtime_error(body.error().cause);
  return std::move(*body);
}

// zstd level 3 of text appended piece by piece, so the text is never held whole.
class StreamingCompressor {
 public:
  StreamingCompressor() : context_(ZSTD_createCCtx()) {
    ZSTD_CCtx_setParameter(context_, ZSTD_c_compressionLevel, 3);
  }
  ~StreamingCompressor() { ZSTD_freeCCtx(context_); }
  void add(std::string_view text) { run(text, ZSTD_e_continue); }
  std::string finish() {
    run({}, ZSTD_e_end);
    return std::move(out_);
  }

 private:
  void run(std::string_view text, ZSTD_EndDirective mode) {
    ZSTD_inBuffer in{text.data(), text.size(), 0};
    for (;;) {
      char chunk[1 << 16];
      ZSTD_outBuffer out{chunk, sizeof chunk, 0};
      const std::size_t left = ZSTD_compressStream2(context_, &out, &in, mode);
      if (ZSTD_isError(left)) throw std::runtime_error(ZSTD_getErrorName(left));
      out_.append(chunk, out.pos);
      if (mode == ZSTD_e_end ? left == 0 : in.pos == in.size) return;
    }
  }
  ZSTD_CCtx* context_;
  std::string out_;
};

struct DayBodies {
  std::string definitions;
  std::string quotes;
  std::uint64_t records = 0;
  std::uint64_t text_bytes = 0;
};

DayBodies make_day(std::uint64_t records) {
  SynthConfig config;
  config.start_date = kDay;
  config.sessions = 1;
  config.bar_minutes = 1;
  config.expiries_ahead = 1;
  config.strike_step = 1.0;
  config.strikes_each_side = (records / (2 * kBarsPerDay) - 1) / 2;
  const std::vector<ChainSnapshot> snapshots = generate_synthetic_market(config);
  DayBodies bodies;
  std::string text;
  for (const OptionQuote& q : snapshots.front().quotes) {
    append_definition_line(text, bar_end_ns(kDay, 0),
                           1000 + static_cast<std::uint32_t>(&q - snapshots.front().quotes.data()),
                           "SPXW", q.expiry, q.strike, q.right);
    text += '\n';
  }
  bodies.definitions = zstd_compress(text);
  StreamingCompressor compressor;
  for (const ChainSnapshot& snapshot : snapshots) {
    text.clear();
    const std::int64_t stamp = bar_end_ns(kDay, snapshot.minute);
    for (std::size_t i = 0; i < snapshot.quotes.size(); ++i) {
      const OptionQuote& q = snapshot.quotes[i];
      append_cbbo_line(text, stamp, 1000 + static_cast<std::uint32_t>(i), price_units(q.bid),
                       price_units(q.ask));
      text += '\n';
    }
    bodies.records += snapshot.quotes.size();
    bodies.text_bytes += text.size();
    compressor.add(text);
  }
  bodies.quotes = compressor.finish();
  return bodies;
}

const DayBodies& day_bodies(std::uint64_t records) {
  static std::map<std::uint64_t, DayBodies> made;
  auto found = made.find(records);
  if (found == made.end()) found = made.emplace(records, make_day(records)).first;
  return found->second;
}

ChainRequest day_request() {
  ChainRequest request;
  request.option_root = "SPXW";
  request.start = request.end = kDay;
  request.interval_minutes = 1;
  request.max_dte = 3660;
  request.session_start_minute = 570;
  request.session_end_minute = 960;
  request.rate = 0.04;
  return request;
}

std::size_t decode_day(const DayBodies& bodies) {
  const ChainRequest request = day_request();
  FetchRows rows;
  BodyReader definitions = open_memory_body(bodies.definitions);
  auto contracts = read_day_contracts(definitions, request, kDay, rows.reader);
  if (!contracts) throw std::runtime_error(contracts.error().detail);
  BodyReader quotes = open_memory_body(bodies.quotes);
  if (auto read = read_day_quotes(quotes, request, kDay, *contracts, rows); !read) {
    throw std::runtime_error(read.error().detail + read.error().cause);
  }
  std::size_t quotes_kept = 0;
  for (const ChainSnapshot& s : rows.snapshots) quotes_kept += s.quotes.size();
  return quotes_kept;
}

// zstd streaming decompression of the body with the transport's input size into a window of
// whole lines, and simdjson's DOM parse of each window's lines, every document visited.
class Reference {
 public:
  Reference() : window_(kWindowBytes + simdjson::SIMDJSON_PADDING) {}

  std::size_t pass(const DayBodies& bodies) {
    ZSTD_DCtx* context = ZSTD_createDCtx();
    std::size_t filled = 0;
    std::size_t documents = 0;
    for (std::size_t at = 0; at < bodies.quotes.size(); at += kZstdInputBytes) {
      ZSTD_inBuffer in{bodies.quotes.data() + at,
                       std::min(kZstdInputBytes, bodies.quotes.size() - at), 0};
      while (in.pos < in.size) {
        ZSTD_outBuffer out{window_.data(), kWindowBytes, filled};
        ZSTD_decompressStream(context, &out, &in);
        filled = out.pos;
        if (filled == kWindowBytes) filled = parse_lines(filled, documents);
      }
    }
    parse_lines(filled, documents);
    ZSTD_freeDCtx(context);
    return documents;
  }

 private:
  static constexpr std::size_t kWindowBytes = 4 << 20;

  // Parses the whole lines of the window and keeps the partial last one at its front.
  std::size_t parse_lines(std::size_t filled, std::size_t& documents) {
    const std::string_view text(window_.data(), filled);
    const std::size_t lines = text.rfind('\n') + 1;
    simdjson::dom::document_stream stream;
    if (parser_.parse_many(window_.data(), lines, kWindowBytes).get(stream)) return 0;
    for (auto document : stream) {
      simdjson::dom::element root;
      if (!document.get(root)) ++documents;
    }
    std::memmove(window_.data(), window_.data() + lines, filled - lines);
    return filled - lines;
  }

  std::vector<char> window_;
  simdjson::dom::parser parser_;
};

double reference_seconds(const DayBodies& bodies) {
  Reference reference;
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    const double start = cpu_seconds();
    benchmark::DoNotOptimize(reference.pass(bodies));
    best = std::min(best, cpu_seconds() - start);
  }
  return best;
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

void decode(benchmark::State& state) {
  const DayBodies& bodies = day_bodies(static_cast<std::uint64_t>(state.range(0)));
  const double rss_before = peak_rss_mb();
  double seconds = 0;
  std::size_t quotes = 0;
  for (auto _ : state) {
    // The best of three decodes against the best of three reference passes, so a disturbance
    // on a shared machine weighs on neither side alone.
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
      const double start = cpu_seconds();
      quotes = decode_day(bodies);
      best = std::min(best, cpu_seconds() - start);
    }
    seconds += best;
  }
  const double rss_after = peak_rss_mb();
  const double per_run = seconds / static_cast<double>(state.iterations());
  state.counters["records"] = static_cast<double>(bodies.records);
  state.counters["quotes_kept"] = static_cast<double>(quotes);
  state.counters["records_per_s"] = static_cast<double>(bodies.records) / per_run;
  state.counters["x_reference"] = per_run / reference_seconds(bodies);
  state.counters["zstd_mb"] = static_cast<double>(bodies.quotes.size()) / 1e6;
  state.counters["json_mb"] = static_cast<double>(bodies.text_bytes) / 1e6;
  state.counters["peak_rss_mb"] = rss_after;
  state.counters["rss_growth_mb"] = rss_after - rss_before;
}

void reference(benchmark::State& state) {
  const DayBodies& bodies = day_bodies(static_cast<std::uint64_t>(state.range(0)));
  Reference pass;
  std::size_t documents = 0;
  for (auto _ : state) documents = pass.pass(bodies);
  state.counters["documents"] = static_cast<double>(documents);
}

BENCHMARK(decode)
    ->Arg(1'000'000)
    ->Arg(2'000'000)
    ->Arg(3'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(reference)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
