// Our JSON layer against nlohmann-json (parse and write) and simdjson (parse) on a document
// shaped like a back-test result: 100k equity points and trades with four legs each.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "bench/year_market.hpp"
#include "engine/backtest.hpp"
#include "engine/default_strategy.hpp"
#include "engine/result.hpp"
#include "engine/result_json.hpp"
#include "engine/synth.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"

namespace {

using kestrune::BacktestResult;
using kestrune::EquityPoint;
using kestrune::Timestamp;
using kestrune::Trade;
using kestrune::TradeLeg;
namespace json = kestrune::json;

// The sample has 100,000 equity points and 1,500 trades. At 390 points a date, the curve spans
// dates 19000 to 19256, since 99,999 / 390 = 256.
constexpr int kEquityPoints = 100'000;
constexpr int kTrades = 1'500;

// Equity moves by sums of fills and commissions, so its values carry long digit strings, as a
// real run's do.
BacktestResult sample_result() {
  // The fixed seed 7 makes every run build the same result, so the same document bytes too. Byte
  // rates and timings therefore compare across runs. Each draw lies in [-40, 40), so one equity
  // move at 0.65 times a draw stays within ±26.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> step(-40, 40);
  BacktestResult result;
  double equity = 100000;
  for (int i = 0; i < kEquityPoints; ++i) {
    equity += step(random) * 0.65;
    // Every 390 points the date moves on, and the minute runs from 570 to 959 within it. For
    // example, i = 391 gives date 19001 and minute 571. The largest minute, 959, fits the uint16
    // cast.
    const Timestamp time{19000 + i / 390, static_cast<std::uint16_t>(570 + i % 390)};
    result.equity_curve.push_back(EquityPoint{time, equity});
  }
  for (int i = 0; i < kTrades; ++i) {
    Trade trade;
    // Each trade sits on its own date, with entry at minute 575 and exit at minute 945. Exit
    // seconds cycle from 0 to 59.
    trade.entry_time = {19000 + i, 575};
    trade.exit_time = {19000 + i, 945};
    trade.exit_second = static_cast<std::uint16_t>(i % 60);
    trade.reason = static_cast<kestrune::ExitReason>(i % 7);
    trade.entry_value = -185.5 - step(random);
    trade.exit_value = -92.25 + step(random);
    trade.commissions = 5.2;
    // pnl is exit less entry less commissions. With zero draws: -92.25 - (-185.5) - 5.2 = 88.05.
    trade.pnl = trade.exit_value - trade.entry_value - trade.commissions;
    trade.margin = 1814.5 + step(random);
    // Legs 0 and 1 are puts and legs 2 and 3 calls. Even legs are short and odd legs long. The
    // strike term gives 4400, 4425, 4450 and 4475. The two price terms vary by ±0.4 and ±0.2.
    for (int leg = 0; leg < 4; ++leg) {
      trade.legs.push_back(TradeLeg{
          leg < 2 ? kestrune::OptionType::put : kestrune::OptionType::call,
          leg % 2 == 0 ? kestrune::Side::short_ : kestrune::Side::long_, 1, 4400 + 25.0 * leg,
          19000 + i, 1.05 + step(random) / 100, 0.35 + step(random) / 200});
    }
    result.trades.push_back(std::move(trade));
  }
  // Only trades and final_equity are set here. Every other stats field keeps the value
  // BacktestResult gives it.
  result.stats.trades = kTrades;
  result.stats.final_equity = equity;
  return result;
}

// kReasons is indexed by the integer value of ExitReason, so its order must follow that
// enumeration. Values outside 0 to 6 would read past the array.
constexpr const char* kReasons[] = {"profit_target", "stop_loss", "time_of_day", "dte",
                                    "max_days",      "expiry",    "end_of_data"};

// ordered_json keeps members in insertion order, so its output lists keys in the order they are
// written here.
nlohmann::ordered_json nlohmann_time(Timestamp t) {
  return nlohmann::ordered_json{{"date", t.date}, {"minute_et", t.minute_et}};
}

nlohmann::ordered_json nlohmann_stats(const kestrune::BacktestStats& stats) {
  // An empty profit_factor stays nullptr and is written as JSON null. A present one is written as
  // its number.
  nlohmann::ordered_json profit_factor = nullptr;
  if (stats.profit_factor) profit_factor = *stats.profit_factor;
  return nlohmann::ordered_json{{"trades", stats.trades},
                                {"wins", stats.wins},
                                {"losses", stats.losses},
                                {"win_rate", stats.win_rate},
                                {"total_pnl", stats.total_pnl},
                                {"final_equity", stats.final_equity},
                                {"avg_win", stats.avg_win},
                                {"avg_loss", stats.avg_loss},
                                {"profit_factor", std::move(profit_factor)},
                                {"max_drawdown", stats.max_drawdown},
                                {"max_drawdown_pct", stats.max_drawdown_pct},
                                {"cagr", stats.cagr},
                                {"max_margin_used", stats.max_margin_used},
                                {"max_margin_pct", stats.max_margin_pct},
                                {"skipped_entries", stats.skipped_entries}};
}

// Builds the whole nlohmann tree from the records, then dumps it. Its timing covers building the
// tree as well as producing the text. The top level holds trades, equity_curve and stats, in that
// order.
std::string write_nlohmann(const BacktestResult& result) {
  nlohmann::ordered_json trades = nlohmann::ordered_json::array();
  for (const Trade& trade : result.trades) {
    nlohmann::ordered_json legs = nlohmann::ordered_json::array();
    for (const TradeLeg& leg : trade.legs) {
      // Each inner pair is a two-element list with a string first, so nlohmann turns the braced
      // list into an object rather than an array.
      legs.push_back(
          {{"option_type", leg.option_type == kestrune::OptionType::call ? "call" : "put"},
           {"side", leg.side == kestrune::Side::long_ ? "long" : "short"},
           {"quantity", leg.quantity},
           {"strike", leg.strike},
           {"expiry", leg.expiry},
           {"entry_price", leg.entry_price},
           {"exit_price", leg.exit_price}});
    }
    // legs is moved into the trade object, so its array is not copied a second time.
    trades.push_back({{"entry_time", nlohmann_time(trade.entry_time)},
                      {"exit_time", nlohmann_time(trade.exit_time)},
                      {"exit_second", trade.exit_second},
                      {"reason", kReasons[static_cast<int>(trade.reason)]},
                      {"entry_value", trade.entry_value},
                      {"exit_value", trade.exit_value},
                      {"commissions", trade.commissions},
                      {"pnl", trade.pnl},
                      {"margin", trade.margin},
                      {"legs", std::move(legs)}});
  }
  nlohmann::ordered_json curve = nlohmann::ordered_json::array();
  for (const EquityPoint& point : result.equity_curve) {
    curve.push_back({{"time", nlohmann_time(point.time)}, {"equity", point.equity}});
  }
  nlohmann::ordered_json document{{"trades", std::move(trades)},
                                  {"equity_curve", std::move(curve)},
                                  {"stats", nlohmann_stats(result.stats)}};
  // dump() with no indent argument writes compact text without whitespace.
  return document.dump();
}

// A function-local static is built once, on the first call, and then shared by every benchmark in
// the process.
const BacktestResult& result() {
  static const BacktestResult sample = sample_result();
  return sample;
}

// The document comes from the program's own writer. Every parse benchmark reads these same bytes,
// so all parsers get the same input.
const std::string& document() {
  static const std::string text = kestrune::backtest_result_json(result());
  return text;
}

// Each benchmark reports document().size() bytes per iteration, whatever its writer produces.
// Bytes/s is therefore on one basis for every library.
void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

void BM_Parse_Kestrune(benchmark::State& state) {
  for (auto _ : state) {
    auto value = json::parse(document());
    // A refused parse marks the benchmark as failed instead of timing an error path.
    if (!value) state.SkipWithError("refused");
    benchmark::DoNotOptimize(value);
  }
  set_bytes(state);
}

void BM_Parse_Nlohmann(benchmark::State& state) {
  for (auto _ : state) {
    // nlohmann::json stores objects in std::map, so members end up sorted by key rather than kept
    // in text order.
    auto value = nlohmann::json::parse(document());
    benchmark::DoNotOptimize(value);
  }
  set_bytes(state);
}

// The variant that keeps members in text order, as ours does.
void BM_Parse_NlohmannOrdered(benchmark::State& state) {
  for (auto _ : state) {
    auto value = nlohmann::ordered_json::parse(document());
    benchmark::DoNotOptimize(value);
  }
  set_bytes(state);
}

void BM_Parse_SimdjsonDom(benchmark::State& state) {
  // The parser is made once, so its internal buffers are reused across iterations. padded_string
  // copies the text once, adding the padding simdjson's parser needs.
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(document());
  for (auto _ : state) {
    // A dom element stays valid only until this parser parses again. Here each iteration drops it
    // before the next parse.
    auto element = parser.parse(padded);
    if (element.error()) state.SkipWithError("refused");
    benchmark::DoNotOptimize(element);
  }
  set_bytes(state);
}

void BM_WriteRecords_Kestrune(benchmark::State& state) {
  // Serializes straight from the records, with no tree built in between.
  for (auto _ : state) benchmark::DoNotOptimize(kestrune::backtest_result_json(result()));
  set_bytes(state);
}

void BM_WriteRecords_Nlohmann(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(write_nlohmann(result()));
  set_bytes(state);
}

void BM_WriteTree_Kestrune(benchmark::State& state) {
  // The document is parsed once, before the timed loop, and the result is dereferenced without a
  // check. Only tree-to-text is timed.
  const json::Value tree = *json::parse(document());
  for (auto _ : state) benchmark::DoNotOptimize(json::to_text(tree));
  set_bytes(state);
}

void BM_WriteTree_Nlohmann(benchmark::State& state) {
  const auto tree = nlohmann::ordered_json::parse(document());
  for (auto _ : state) benchmark::DoNotOptimize(tree.dump());
  set_bytes(state);
}

// The result of the default strategy over the "year" market, written by the program's own
// writer.
const BacktestResult& year_result() {
  // The lambda runs once, on the first call, and its result is kept for the rest of the process.
  // run_backtest's result is dereferenced without a check.
  static const BacktestResult run = [] {
    const kestrune::StrategySpec strategy = kestrune::default_strategy_spec();
    return *kestrune::run_backtest(strategy, strategy.config,
                                   kestrune::generate_synthetic_market(kestrune::year_config()));
  }();
  return run;
}

const std::string& year_document() {
  static const std::string text = kestrune::backtest_result_json(year_result());
  return text;
}

void set_year_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * year_document().size()));
  // The counters report the year result's size beside each figure, since its length depends on the
  // run and is not fixed like the sample's.
  state.counters["equity_points"] = static_cast<double>(year_result().equity_curve.size());
  state.counters["trades"] = static_cast<double>(year_result().trades.size());
}

void BM_YearResult_Write_Kestrune(benchmark::State& state) {
  year_document();  // generate and run before the clock starts
  for (auto _ : state) benchmark::DoNotOptimize(kestrune::backtest_result_json(year_result()));
  set_year_bytes(state);
}

void BM_YearResult_Write_Nlohmann(benchmark::State& state) {
  year_document();  // generate and run before the clock starts
  for (auto _ : state) benchmark::DoNotOptimize(write_nlohmann(year_result()));
  set_year_bytes(state);
}

// The export's path: parse the page's text, then read the records back.
void BM_YearResult_ReadBack_Kestrune(benchmark::State& state) {
  year_document();  // generate and run before the clock starts
  for (auto _ : state) {
    auto value = json::parse(year_document());
    if (!value) state.SkipWithError("refused");
    auto read = kestrune::backtest_result_from_json(*value, json::Mode::argument);
    if (!read) state.SkipWithError("refused");
    benchmark::DoNotOptimize(read);
  }
  set_year_bytes(state);
}

void BM_YearResult_Parse_Nlohmann(benchmark::State& state) {
  year_document();  // generate and run before the clock starts
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(year_document()));
  set_year_bytes(state);
}

// Unit only sets how times are shown; it does not change what is measured.
BENCHMARK(BM_Parse_Kestrune)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_NlohmannOrdered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_SimdjsonDom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRecords_Kestrune)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRecords_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTree_Kestrune)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTree_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearResult_Write_Kestrune)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearResult_Write_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearResult_ReadBack_Kestrune)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearResult_Parse_Nlohmann)->Unit(benchmark::kMillisecond);

}  // namespace

// Freed memory stays in the process, so that every library writes into pages it already has:
// on a busy virtual machine one fresh page can cost tens of microseconds, which would
// otherwise decide the figures for whichever benchmark glibc happens to hand new pages.
int main(int argc, char** argv) {
  // Allocations below 32 << 20 bytes (32 MiB) come from the heap instead of their own mmap.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // The heap keeps up to 1 << 30 bytes (1 GiB) of free memory at its top before giving any back.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  // Any argument the library does not recognize ends the program with status 1, before any
  // benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
