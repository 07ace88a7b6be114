// Parameter sweeps on generated markets, on every core against one worker measured in the same
// run.
//
//   build/release/bench/sweep_bench
//
// Each benchmark runs its sweep on every core and on one worker in turns (one untimed turn of
// each, then 4 of each per core, 12 for the default sweep's few milliseconds; alternating, the
// one worker on each core in turn) and takes each side's median, so one slow turn on a shared
// machine does not move the ratio. Counters: runs_per_s on every core and on one worker;
// x_one_worker, the one-worker median over the every-core median (the speed-up); efficiency,
// the every-core median against what the cores would take with nothing lost (each core's own
// one-worker median, their rates added), so it does not move with which cores the host slows
// for a while; s_per_10000_runs, the every-core time scaled to the largest grid a sweep allows;
// cores, those this process may run on (taskset), the every-core side's workers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "bench/alternating_medians.hpp"
#include "bench/one_core_turns.hpp"
#include "bench/usable_cores.hpp"
#include "bench/year_market.hpp"
#include "engine/default_strategy.hpp"
#include "engine/sweep_run.hpp"
#include "engine/synth.hpp"

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;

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

std::uint64_t grid_points(const SweepSpec& spec) {
  std::uint64_t points = 1;
  for (const SweepAxis& axis : spec.axes) {
    points *= std::visit([](const auto& variant) { return variant.values.size(); }, axis.variant);
  }
  return points;
}

void every_core_against_one(benchmark::State& state, const SweepSpec& spec,
                            const std::vector<ChainSnapshot>& market, std::size_t turns_per_core) {
  const std::size_t cores = usable_cores();
  OneCoreTurns one_core;
  AlternatingMedians medians;
  for (auto _ : state) {
    medians = alternating_medians(
        turns_per_core * cores, [&] { return sweep_seconds(spec, market, cores); },
        [&] { return one_core.on_next_core([&] { return sweep_seconds(spec, market, 1); }); });
    state.SetIterationTime(medians.first);
  }
  const auto [every_core, one_worker] = medians;
  const double runs = static_cast<double>(grid_points(spec));
  const double speed_up = one_worker / every_core;
  state.counters["runs_per_s"] = runs / every_core;
  state.counters["runs_per_s_one_worker"] = runs / one_worker;
  state.counters["x_one_worker"] = speed_up;
  state.counters["efficiency"] = one_core.every_core_ideal_seconds() / every_core;
  state.counters["s_per_10000_runs"] = every_core / runs * 10000;
  state.counters["cores"] = static_cast<double>(cores);
}

void default_sweep_bench(benchmark::State& state) {
  every_core_against_one(state, default_sweep(), default_market(), 12);
}

void grid_100x100_bench(benchmark::State& state) {
  every_core_against_one(state, leg_by_stop_sweep(100), default_market(), 4);
}

// A 10,000-point sweep of the year market takes minutes on one worker; 100 points of the same
// ranges give its rate, and s_per_10000_runs the projection.
void year_grid_10x10_bench(benchmark::State& state) {
  every_core_against_one(state, leg_by_stop_sweep(10), year_market(), 4);
}

BENCHMARK(default_sweep_bench)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(grid_100x100_bench)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(year_grid_10x10_bench)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
