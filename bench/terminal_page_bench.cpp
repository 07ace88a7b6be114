// Reading Terminal quote pages into rows, against simdjson's DOM parse of the same padded
// bytes measured in the same run (warm, parser reused): a v3 day page of 1,000 contracts x 391
// minutes grouped by contract (about 65 MB), the same rows as flat v3 records, and as a v2
// bulk page.
//
//   build/release/bench/terminal_page_bench --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true
//
// Counters: rows_per_s; x_dom_parse, the read's time over the parse's time; x_parse_walk, the
// read's time over the parse's and a bare walk's that visits every key and value of the page.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "engine/decimal_text.hpp"
#include "engine/integer_text.hpp"
#include "thetadata/terminal_pages.hpp"

namespace kestrune {
namespace {

// The thread's CPU time: the machine may be shared, and a wall clock then times the neighbours.
double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr int kContracts = 1000;
constexpr int kMinutes = 391;  // 09:30 to 16:00
constexpr int kFirstMinute = 570;

struct Quote {
  double bid;
  double ask;
};

// Prices with the digits of real quotes: cents on a drifting mid.
std::vector<Quote> quotes() {
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int> step(-3, 3);
  std::vector<Quote> all;
  all.reserve(kContracts * kMinutes);
  for (int contract = 0; contract < kContracts; ++contract) {
    int cents = 50 + contract * 7 % 4000;
    for (int minute = 0; minute < kMinutes; ++minute) {
      cents = std::max(5, cents + step(random));
      all.push_back({cents / 100.0, (cents + 5) / 100.0});
    }
  }
  return all;
}

double strike_of(int contract) {
  return 4500 + 5.0 * (contract / 2);
}

std::string two_digits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

std::string padded(std::string page) {
  page.reserve(page.size() + simdjson::SIMDJSON_PADDING);
  return page;
}

// {"response":[{"contract":{...},"data":[{"timestamp":...,"bid_size":...,...},...]},...]}
std::string v3_grouped_page() {
  const std::vector<Quote> all = quotes();
  std::string page = R"({"header":{"next_page":null},"response":[)";
  for (int contract = 0; contract < kContracts; ++contract) {
    if (contract) page += ',';
    page += R"({"contract":{"symbol":"SPXW","strike":)";
    page += shortest_decimal_text(strike_of(contract));
    page += contract % 2 ? R"(.0,"right":"PUT")" : R"(.0,"right":"CALL")";
    page += R"(,"expiration":"2024-11-08"},"data":[)";
    for (int minute = 0; minute < kMinutes; ++minute) {
      const Quote& q = all[contract * kMinutes + minute];
      const int clock = kFirstMinute + minute;
      if (minute) page += ',';
      page += R"({"timestamp":"2024-11-04T)" + two_digits(clock / 60) + ':' +
              two_digits(clock % 60) + R"(:00.000","bid_size":12,"bid_exchange":5,"bid":)";
      page += shortest_decimal_text(q.bid);
      page += R"(,"bid_condition":50,"ask_size":31,"ask_exchange":5,"ask":)";
      page += shortest_decimal_text(q.ask);
      page += R"(,"ask_condition":50})";
    }
    page += "]}";
  }
  page += "]}";
  return padded(std::move(page));
}

// [{"symbol":...,"expiration":...,"strike":...,"right":...,"timestamp":...,...},...]
std::string v3_flat_page() {
  const std::vector<Quote> all = quotes();
  std::string page = "[";
  for (int contract = 0; contract < kContracts; ++contract) {
    for (int minute = 0; minute < kMinutes; ++minute) {
      const Quote& q = all[contract * kMinutes + minute];
      const int clock = kFirstMinute + minute;
      if (contract || minute) page += ",\n";
      page += R"({"symbol":"SPXW","expiration":"2024-11-08","strike":)";
      page += shortest_decimal_text(strike_of(contract));
      page += contract % 2 ? R"(.0,"right":"PUT")" : R"(.0,"right":"CALL")";
      page += R"(,"timestamp":"2024-11-04T)" + two_digits(clock / 60) + ':' +
              two_digits(clock % 60) + R"(:00.000","bid_size":12,"bid":)";
      page += shortest_decimal_text(q.bid);
      page += R"(,"ask_size":31,"ask":)";
      page += shortest_decimal_text(q.ask);
      page += '}';
    }
  }
  page += "]";
  return padded(std::move(page));
}

// {"header":{...},"response":[{"ticks":[[ms,bid_size,...,date],...],"contract":{...}},...]}
std::string v2_bulk_page() {
  const std::vector<Quote> all = quotes();
  std::string page =
      R"({"header":{"id":1,"latency_ms":900,"error_type":"null","error_msg":"null",)"
      R"("next_page":"null","format":["ms_of_day","bid_size","bid_exchange","bid",)"
      R"("bid_condition","ask_size","ask_exchange","ask","ask_condition","date"]},"response":[)";
  for (int contract = 0; contract < kContracts; ++contract) {
    if (contract) page += ',';
    page += R"({"ticks":[)";
    for (int minute = 0; minute < kMinutes; ++minute) {
      const Quote& q = all[contract * kMinutes + minute];
      if (minute) page += ',';
      page += '[';
      page += integer_text((kFirstMinute + minute) * 60000);
      page += ",12,5,";
      page += shortest_decimal_text(q.bid);
      page += ",50,31,5,";
      page += shortest_decimal_text(q.ask);
      page += ",50,20241104]";
    }
    page += R"(],"contract":{"root":"SPXW","expiration":20241108,"strike":)";
    page += integer_text(static_cast<std::int64_t>(strike_of(contract) * 1000));
    page += contract % 2 ? R"(,"right":"P"}})" : R"(,"right":"C"}})";
  }
  page += "]}";
  return padded(std::move(page));
}

const std::string& page_of(int kind) {
  static const std::string pages[] = {v3_grouped_page(), v3_flat_page(), v2_bulk_page()};
  return pages[kind];
}

// Visits every member and element of a parsed page, reading each key and number: the least a
// reader of the whole page does beyond the parse.
void touch(simdjson::dom::element value, double& sum, std::size_t& key_bytes) {
  switch (value.type()) {
    case simdjson::dom::element_type::ARRAY: {
      const simdjson::dom::array elements = value.get_array().value_unsafe();
      for (const simdjson::dom::element element : elements) touch(element, sum, key_bytes);
      break;
    }
    case simdjson::dom::element_type::OBJECT: {
      const simdjson::dom::object members = value.get_object().value_unsafe();
      for (const simdjson::dom::key_value_pair member : members) {
        key_bytes += member.key.size();
        touch(member.value, sum, key_bytes);
      }
      break;
    }
    case simdjson::dom::element_type::DOUBLE:
    case simdjson::dom::element_type::INT64:
      sum += value.get_double().value_unsafe();
      break;
    default:
      break;
  }
}

// Each iteration times one DOM parse of the page, a bare walk of it, and then one read of it
// with the same parser, so all see the same machine; the reported time is the read's CPU time.
void read_quotes(benchmark::State& state, int kind) {
  const std::string& page = page_of(kind);
  simdjson::dom::parser parser;
  std::vector<QuoteRow> rows;
  const auto read = [&] {
    rows.clear();
    return kind == 2 ? read_v2_quote_page(parser, page, rows)
                     : read_v3_quote_page(parser, page, rows);
  };
  if (!read() || rows.size() != std::size_t{kContracts} * kMinutes) {
    state.SkipWithError("the page does not read");
    return;
  }
  double parse_seconds = 0;
  double read_seconds = 0;
  double walk_seconds = 0;
  for (auto _ : state) {
    const double start = cpu_seconds();
    simdjson::dom::element root;
    benchmark::DoNotOptimize(parser.parse(page).get(root));
    const double parsed = cpu_seconds();
    double sum = 0;
    std::size_t key_bytes = 0;
    touch(root, sum, key_bytes);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(key_bytes);
    walk_seconds += cpu_seconds() - parsed;
    const double read_start = cpu_seconds();
    benchmark::DoNotOptimize(read());
    const double done = cpu_seconds();
    parse_seconds += parsed - start;
    read_seconds += done - read_start;
    state.SetIterationTime(done - read_start);
  }
  const double per_read = read_seconds / static_cast<double>(state.iterations());
  state.counters["rows_per_s"] = static_cast<double>(rows.size()) / per_read;
  state.counters["x_dom_parse"] = read_seconds / parse_seconds;
  state.counters["x_parse_walk"] = read_seconds / (parse_seconds + walk_seconds);
  state.counters["page_MB"] = static_cast<double>(page.size()) / 1e6;
}

BENCHMARK_CAPTURE(read_quotes, v3_grouped, 0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_quotes, v3_flat, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_quotes, v2_bulk, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
