// ThetaFetcher::fetch over a generated month of one-minute chains (about 1,000 contracts per
// expiration, max_dte 0, so eight days at once) from the in-process fake Terminal, against two
// references measured on the same pages in the same run: simdjson's DOM parse of the page
// bytes, and the same URLs sent and read whole through read_body_text alone. All three run the
// days of each batch on eight threads. The fake keeps its generated bodies, so timed passes
// measure serving, not generating.
//
//   terminal_fetch_bench [--year] [benchmark flags]    (--year: 252 sessions, a narrower chain)

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/chain_request.hpp"
#include "feed/body_reader.hpp"
#include "feed/http_client.hpp"
#include "thetadata/terminal_endpoints.hpp"
#include "thetadata/terminal_get.hpp"
#include "thetadata/testing/fake_terminal.hpp"
#include "thetadata/theta_fetcher.hpp"

namespace {

using namespace kestrune;
using testing::FakeTerminal;
using testing::FakeTerminalOptions;

constexpr std::int32_t kFirstDay = 20028;  // 2024-11-01, a Friday
constexpr std::size_t kBatchDays = 8;

struct Span {
  std::int64_t calendar_days = 29;  // November 2024
  std::uint64_t strikes_each_side = 250;
};

Span& bench_span() {
  static Span chosen;
  return chosen;
}

bool is_weekday(std::int64_t day) {
  const std::int64_t weekday = ((day + 4) % 7 + 7) % 7;
  return weekday >= 1 && weekday <= 5;
}

// The fake serving one batch of days, its bodies generated and kept, and the requests of the
// batch's days.
struct Batch {
  std::unique_ptr<FakeTerminal> terminal;
  std::vector<ChainRequest> days;
  std::vector<std::string> urls;  // each day's quote and price URLs
};

Batch make_batch(std::int32_t first, std::int32_t last) {
  FakeTerminalOptions options;
  options.market.start_date = first;
  options.market.bar_minutes = 1;
  options.market.strikes_each_side = bench_span().strikes_each_side;
  options.market.expiries_ahead = 1;
  options.market.sessions = 0;
  for (std::int64_t day = first; day <= last; ++day) options.market.sessions += is_weekday(day);
  options.keep_bodies = true;
  Batch batch;
  batch.terminal = std::make_unique<FakeTerminal>(options);
  const std::string base = batch.terminal->v3().base_url();
  for (std::int32_t day = first; day <= last; ++day) {
    ChainRequest request;
    request.option_root = options.root;
    request.underlying = {Underlying::Kind::index, options.symbol};
    request.start = day;
    request.end = day;
    request.interval_minutes = 1;
    request.max_dte = 0;
    request.session_start_minute = 570;
    request.session_end_minute = 960;
    request.rate = options.market.rate;
    batch.days.push_back(request);
    batch.urls.push_back(day_quotes_url(base, request, day));
    batch.urls.push_back(price_url(TerminalVersion::v3, base, request));
  }
  return batch;
}

ThetaFetcher fetcher_for(const Batch& batch) {
  return ThetaFetcher(batch.terminal->v3().base_url(), TerminalVersion::v3, new_http_client(),
                      [](std::chrono::milliseconds) {});
}

// One thread per day of the batch, joined before this returns.
void per_day(std::size_t days, const std::function<void(std::size_t)>& work) {
  std::vector<std::jthread> threads;
  for (std::size_t i = 0; i < days; ++i) threads.emplace_back(work, i);
}

std::string read_whole(const HttpClient& client, const std::string& url) {
  auto response = send_http_request(client, HttpRequest{url, std::nullopt, std::nullopt});
  if (!response) return {};
  auto text = read_body_text(std::move(*response), kDataPageLimit);
  return text ? std::move(*text) : std::string();
}

// Seconds `work` takes.
double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `measure` over every batch of the month and reports the seconds it measured in all.
// Building a batch and the warm-up read (which makes the fake generate and keep every body)
// are not measured.
void over_month(benchmark::State& state, const std::function<double(const Batch&)>& measure) {
  std::uint64_t rows = 0;
  std::uint64_t bytes = 0;
  double seconds = 0;
  for (auto _ : state) {
    const std::int32_t end = static_cast<std::int32_t>(kFirstDay + bench_span().calendar_days - 1);
    for (std::int32_t first = kFirstDay; first <= end;
         first += static_cast<std::int32_t>(kBatchDays)) {
      const Batch batch =
          make_batch(first, std::min(end, first + static_cast<std::int32_t>(kBatchDays) - 1));
      const HttpClient client = new_http_client();
      for (const std::string& url : batch.urls) bytes += read_whole(client, url).size();
      for (const ChainSnapshot& snapshot : batch.terminal->market().snapshots()) {
        rows += snapshot.quotes.size();
      }
      seconds += measure(batch);
    }
    state.SetIterationTime(seconds);
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows) / seconds);
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / seconds / 1e6);
}

void BM_Fetch(benchmark::State& state) {
  over_month(state, [&state](const Batch& batch) {
    const ThetaFetcher fetcher = fetcher_for(batch);
    std::atomic<bool> failed = false;
    const double seconds = seconds_of([&] {
      per_day(batch.days.size(), [&](std::size_t i) {
        const auto snapshots = fetcher.fetch(batch.days[i]);
        if (!snapshots) failed = true;
        benchmark::DoNotOptimize(snapshots);
      });
    });
    if (failed) state.SkipWithError("a fetch failed");
    return seconds;
  });
}

// The same bytes, received: each day's pages sent and read whole, nothing parsed.
void BM_TransferReference(benchmark::State& state) {
  over_month(state, [](const Batch& batch) {
    const HttpClient client = new_http_client();
    return seconds_of([&] {
      per_day(batch.days.size(), [&](std::size_t i) {
        benchmark::DoNotOptimize(read_whole(client, batch.urls[2 * i]));
        benchmark::DoNotOptimize(read_whole(client, batch.urls[2 * i + 1]));
      });
    });
  });
}

// The same bytes, parsed: each day's pages through simdjson's DOM, one parser per thread, read
// beforehand (untimed) into padded strings.
void BM_DomParseReference(benchmark::State& state) {
  over_month(state, [](const Batch& batch) {
    const HttpClient client = new_http_client();
    std::vector<simdjson::padded_string> pages;
    for (const std::string& url : batch.urls) pages.emplace_back(read_whole(client, url));
    std::vector<simdjson::dom::parser> parsers(batch.days.size());
    for (std::size_t i = 0; i < pages.size(); ++i) (void)parsers[i / 2].parse(pages[i]);
    return seconds_of([&] {
      per_day(batch.days.size(), [&](std::size_t i) {
        benchmark::DoNotOptimize(parsers[i].parse(pages[2 * i]).error());
        benchmark::DoNotOptimize(parsers[i].parse(pages[2 * i + 1]).error());
      });
    });
  });
}

BENCHMARK(BM_DomParseReference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_TransferReference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_Fetch)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--year") {
      bench_span() = {365, 50};
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
