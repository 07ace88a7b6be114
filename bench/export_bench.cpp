// The CSV exports and the strategy library, each against a reference measured in the same run:
// the CSV texts of a result with 100k equity points and 1,500 four-leg trades against the
// engine's JSON writer of the same result, and a library save (read, replace, sort, write)
// against the bare file replacement of the same bytes.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "app/csv_export.hpp"
#include "app/library_file.hpp"
#include "app/strategy_library.hpp"
#include "engine/default_strategy.hpp"
#include "engine/result_json.hpp"
#include "files/replace_file.hpp"

namespace {

using namespace kestrune;

// Built from fixed seed 7, so every run gets the same result. Each of 100,000 equity points moves
// by a step drawn from -40 to 40, times 0.65.
BacktestResult sample_result() {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> step(-40, 40);
  BacktestResult result;
  double equity = 100000;
  for (int i = 0; i < 100'000; ++i) {
    equity += step(random) * 0.65;
    // 390 points a day from minute 570. For example, i = 391 gives day 19001, minute 571.
    const Timestamp time{19000 + i / 390, static_cast<std::uint16_t>(570 + i % 390)};
    result.equity_curve.push_back(EquityPoint{time, equity});
  }
  for (int i = 0; i < 1'500; ++i) {
    Trade trade;
    trade.entry_time = {19000 + i, 575};
    trade.exit_time = {19000 + i, 945};
    trade.exit_second = static_cast<std::uint16_t>(i % 60);
    // The reasons cycle through the casts of 0 to 6.
    trade.reason = static_cast<ExitReason>(i % 7);
    trade.entry_value = -185.5 - step(random);
    trade.exit_value = -92.25 + step(random);
    trade.commissions = 5.2;
    // Entry values are negative, so pnl is the exit value, minus the entry value, minus the
    // commissions.
    trade.pnl = trade.exit_value - trade.entry_value - trade.commissions;
    trade.margin = 1814.5 + step(random);
    // Legs 0 and 1 are puts and legs 2 and 3 are calls. Even legs are short and odd legs are long.
    // Strikes are 4400, 4425, 4450 and 4475.
    for (int leg = 0; leg < 4; ++leg) {
      trade.legs.push_back(TradeLeg{
          leg < 2 ? OptionType::put : OptionType::call, leg % 2 == 0 ? Side::short_ : Side::long_,
          1, 4400 + 25.0 * leg, 19000 + i, 1.05 + step(random) / 100, 0.35 + step(random) / 200});
    }
    result.trades.push_back(std::move(trade));
  }
  return result;
}

// Built once and shared, so the JSON and CSV benchmarks write the same result.
const BacktestResult& result() {
  static const BacktestResult sample = sample_result();
  return sample;
}

void BM_ResultJsonReference(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(backtest_result_json(result()));
}
BENCHMARK(BM_ResultJsonReference)->Unit(benchmark::kMillisecond);

void BM_TradesAndEquityCsv(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(backtest_csv(ExportKind::trades, result()));
    benchmark::DoNotOptimize(backtest_csv(ExportKind::equity, result()));
  }
}
BENCHMARK(BM_TradesAndEquityCsv)->Unit(benchmark::kMillisecond);

// A library of 50 strategies in a folder under the system's temporary folder.
struct Library {
  // The process id in the folder name keeps separate runs apart. The lock lives only inside this
  // constructor.
  Library() {
    folder =
        std::filesystem::temp_directory_path() / ("kestrune-bench-" + std::to_string(::getpid()));
    store.path = folder / "strategies.json";
    StrategyList list;
    for (int i = 0; i < 50; ++i) {
      list.push_back(default_strategy_spec());
      list.back().name = "strategy " + std::to_string(100 + i);
    }
    auto held = lock_target_folder(store.path);
    if (!held) throw std::runtime_error(held.error());
    (void)strategy_file_writer(*held, store.path, list);
    // The library's text is kept so the reference writes the same bytes a save would.
    text = strategy_file_text(list);
  }
  // Removes the folder and everything under it.
  ~Library() { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
  StrategyStore store;
  std::string text;
};

void BM_FileReplacementReference(benchmark::State& state) {
  Library library;
  // The lock is taken once, outside the timed loop, and each iteration's result is ignored.
  auto held = lock_target_folder(library.store.path);
  if (!held) throw std::runtime_error(held.error());
  for (auto _ : state) (void)replace_file(*held, library.store.path, library.text, "saving");
}
BENCHMARK(BM_FileReplacementReference)->Unit(benchmark::kMillisecond);

void BM_SaveStrategy(benchmark::State& state) {
  Library library;
  StrategySpec spec = default_strategy_spec();
  // The name matches one of the 50 entries (100 + 25), so each save replaces an entry rather than
  // adding one.
  spec.name = "strategy 125";
  for (auto _ : state) benchmark::DoNotOptimize(save_strategy_task(library.store, spec));
}
BENCHMARK(BM_SaveStrategy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
