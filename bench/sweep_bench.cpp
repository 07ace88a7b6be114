// Parameter sweeps on generated markets, on every core against one worker measured in the same
// run.
//
//   build/release/bench/sweep_bench --benchmark_repetitions=5 \
//       --benchmark_report_aggregates_only=true
//
// Counters: runs_per_s; x_one_worker, the sweep's time on one worker over its time here (the
// speed-up); efficiency, that speed-up over the number of workers; cores.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/default_strategy.hpp"
#include "engine/sweep_run.hpp"
#include "engine/synth.hpp"

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;

SynthConfig year_config() {
  SynthConfig config;
  config.sessions = 252;
  config.bar_minutes = 5;
  config.strikes_each_side = 60;
  config.expiries_ahead = 3;
  return config;
}

const std::vector<ChainSnapshot>& default_market() {
  static const std::vector<ChainSnapshot> market = generate_synthetic_market(SynthConfig{});
  return market;
}

const std::vector<ChainSnapshot>& year_market() {
  static const std::vector<ChainSnapshot> market = generate_synthetic_market(year_config());
  return market;
}

// profit_target_pct 25, 50, 75 x stop_loss_pct 100, 150, 200, 300.
SweepSpec default_sweep() {
  SweepSpec spec;
  spec.base = default_strategy_spec();
  spec.axes = {{SweepAxis::ProfitTargetPct{{25.0, 50.0, 75.0}}},
               {SweepAxis::StopLossPct{{100.0, 150.0, 200.0, 300.0}}}};
  return spec;
}

// The first leg's delta from 0.05 up and the stop loss from 50 % up, `side` values each.
SweepSpec leg_by_stop_sweep(std::size_t side) {
  std::vector<double> deltas;
  std::vector<std::optional<double>> stops;
  for (std::size_t i = 0; i < side; ++i) {
    deltas.push_back(0.05 + 0.003 * static_cast<double>(i));
    stops.push_back(50.0 + 5.0 * static_cast<double>(i));
  }
  SweepSpec spec;
  spec.base = default_strategy_spec();
  spec.axes = {{SweepAxis::LegStrike{0, deltas}}, {SweepAxis::StopLossPct{stops}}};
  return spec;
}

double sweep_seconds(const SweepSpec& spec, const std::vector<ChainSnapshot>& market,
                     std::size_t workers) {
  const auto start = Clock::now();
  auto result = run_sweep(spec, spec.base.config, market, workers);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!result) throw std::runtime_error("sweep refused");
  benchmark::DoNotOptimize(result);
  return seconds;
}

// One worker's time for a sweep, the best of `tries`, kept per sweep name for the whole run.
double one_worker_seconds(const std::string& name, const SweepSpec& spec,
                          const std::vector<ChainSnapshot>& market, int tries) {
  static std::map<std::string, double> measured;
  if (auto found = measured.find(name); found != measured.end()) return found->second;
  double best = 1e300;
  for (int i = 0; i < tries; ++i) best = std::min(best, sweep_seconds(spec, market, 1));
  return measured[name] = best;
}

void run(benchmark::State& state, const std::string& name, const SweepSpec& spec,
         const std::vector<ChainSnapshot>& market, std::size_t workers, int reference_tries) {
  const double reference = one_worker_seconds(name, spec, market, reference_tries);
  double seconds = 0;
  std::uint64_t runs = 0;
  for (auto _ : state) {
    const double sweep = sweep_seconds(spec, market, workers);
    state.SetIterationTime(sweep);
    seconds += sweep;
    runs += 1;
  }
  std::uint64_t points = 1;
  for (const SweepAxis& axis : spec.axes) {
    points *= std::visit([](const auto& a) { return a.values.size(); }, axis.variant);
  }
  const double per_sweep = seconds / static_cast<double>(runs);
  const double cores = std::thread::hardware_concurrency();
  const double used = workers == 0 ? cores : static_cast<double>(workers);
  state.counters["runs_per_s"] = static_cast<double>(points) / per_sweep;
  state.counters["x_one_worker"] = reference / per_sweep;
  state.counters["efficiency"] = reference / per_sweep / used;
  state.counters["cores"] = cores;
}

void default_sweep_bench(benchmark::State& state) {
  run(state, "default", default_sweep(), default_market(), static_cast<std::size_t>(state.range(0)),
      5);
}

void grid_100x100_bench(benchmark::State& state) {
  run(state, "100x100", leg_by_stop_sweep(100), default_market(),
      static_cast<std::size_t>(state.range(0)), 1);
}

// The year market is too slow for a 10,000-point sweep on one worker; its reference is a
// 10 x 10 sweep over the same ranges' start, scaled to 10,000 points.
void year_10000_bench(benchmark::State& state) {
  const SweepSpec small = leg_by_stop_sweep(10);
  const double per_point = one_worker_seconds("year 10x10", small, year_market(), 1) / 100;
  const SweepSpec spec = leg_by_stop_sweep(100);
  double seconds = 0;
  for (auto _ : state) seconds = sweep_seconds(spec, year_market(), 0);
  const double cores = std::thread::hardware_concurrency();
  state.counters["runs_per_s"] = 10000 / seconds;
  state.counters["x_one_worker_est"] = per_point * 10000 / seconds;
  state.counters["efficiency_est"] = per_point * 10000 / seconds / cores;
  state.counters["cores"] = cores;
}

// Arguments: workers (0 = every core).
BENCHMARK(default_sweep_bench)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(grid_100x100_bench)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(year_10000_bench)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
