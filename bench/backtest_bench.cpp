// Back-test throughput on generated markets, against a plain pass over the same snapshots
// (every quote's mid summed) measured in the same run; generation on every core against one
// thread, in the same run.
//
//   build/release/bench/backtest_bench --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true
//
// Counters: bars_per_s; us_per_bar; x_plain_pass, the run's time per bar over the plain pass's
// time per bar; delta_candidates, the quotes one run's choices by delta weigh (derived from the
// strategy: every attempt weighs each listed strike of each delta leg's expiry and right; percent
// sizing chooses the legs once for its trial and its real position), of which a run solves the
// implied volatility only of those that can still be chosen. generate/* runs on every core and
// on one thread in turns (one untimed turn of each, then 4 of each per core, 3 for the year;
// alternating, the one thread on each core in turn) and takes each side's median, so one slow
// turn on a shared machine does not move the ratio: x_one_thread, the one-thread median over
// the every-core median, and one_thread_ms beside it; speedup_per_core, the every-core median
// against what the cores would take with nothing lost (each core's own one-thread median, their
// rates added), so it does not move with which cores the host slows for a while; and cores,
// those this process may run on (taskset), which the every-core side uses as its workers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/alternating_medians.hpp"
#include "bench/one_core_turns.hpp"
#include "bench/usable_cores.hpp"
#include "bench/year_market.hpp"
#include "engine/backtest.hpp"
#include "engine/default_strategy.hpp"
#include "engine/synth.hpp"

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;

double plain_pass(const std::vector<ChainSnapshot>& market) {
  double sum = 0;
  for (const ChainSnapshot& snapshot : market) {
    for (const OptionQuote& quote : snapshot.quotes) sum += (quote.bid + quote.ask) * 0.5;
    sum += snapshot.spot;
  }
  return sum;
}

// Seconds per plain pass, the best of a few so a cold cache does not flatter the ratio.
double plain_pass_seconds(const std::vector<ChainSnapshot>& market) {
  double best = 1e300;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(plain_pass(market));
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

void set_throughput(benchmark::State& state, std::size_t bars, double seconds,
                    double reference_seconds) {
  const double runs = static_cast<double>(state.iterations());
  const double per_run = seconds / runs;
  state.counters["bars_per_s"] = static_cast<double>(bars) / per_run;
  state.counters["us_per_bar"] = per_run / static_cast<double>(bars) * 1e6;
  state.counters["x_plain_pass"] = per_run / reference_seconds;
}

double generate_seconds(const SynthConfig& config, std::size_t workers, std::size_t& bars) {
  const auto start = Clock::now();
  const std::vector<ChainSnapshot> market = generate_synthetic_market(config, workers);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  bars = market.size();
  return seconds;
}

void generate(benchmark::State& state, const SynthConfig& config, std::size_t turns_per_core) {
  const std::size_t cores = usable_cores();
  std::size_t bars = 0;
  OneCoreTurns one_core;
  AlternatingMedians medians;
  for (auto _ : state) {
    medians = alternating_medians(
        turns_per_core * cores, [&] { return generate_seconds(config, cores, bars); },
        [&] { return one_core.on_next_core([&] { return generate_seconds(config, 1, bars); }); });
    state.SetIterationTime(medians.first);
  }
  const auto [every_core, one_thread] = medians;
  const double reference = plain_pass_seconds(generate_synthetic_market(config));
  set_throughput(state, bars, every_core * static_cast<double>(state.iterations()), reference);
  const double speed_up = one_thread / every_core;
  state.counters["x_one_thread"] = speed_up;
  state.counters["speedup_per_core"] = one_core.every_core_ideal_seconds() / every_core;
  state.counters["one_thread_ms"] = one_thread * 1e3;
  state.counters["cores"] = static_cast<double>(cores);
}

void plain(benchmark::State& state, const std::vector<ChainSnapshot>& market) {
  for (auto _ : state) benchmark::DoNotOptimize(plain_pass(market));
}

void backtest(benchmark::State& state, const std::vector<ChainSnapshot>& market,
              const StrategySpec& spec, double delta_candidates) {
  const double reference = plain_pass_seconds(market);
  const auto start = Clock::now();
  std::size_t trades = 0;
  for (auto _ : state) {
    const auto result = run_backtest(spec, spec.config, market);
    if (!result) {
      state.SkipWithError("the back-test refused to run");
      return;
    }
    trades = result->trades.size();
    benchmark::DoNotOptimize(result->stats.final_equity);
  }
  set_throughput(state, market.size(), std::chrono::duration<double>(Clock::now() - start).count(),
                 reference);
  state.counters["trades"] = static_cast<double>(trades);
  state.counters["delta_candidates"] = delta_candidates;
}

// The same market with every bar's quotes in another order, so quote hints keep missing.
std::vector<ChainSnapshot> shuffled(std::vector<ChainSnapshot> market) {
  std::mt19937_64 random(7);
  for (ChainSnapshot& snapshot : market) {
    std::shuffle(snapshot.quotes.begin(), snapshot.quotes.end(), random);
  }
  return market;
}

std::uint64_t strikes_listed(const SynthConfig& config) {
  return 2 * config.strikes_each_side + 1;
}

// The default strategy opens at its first eligible bar each day and closes the same day, so
// it makes one attempt a day, each weighing the listed strikes of its two delta legs.
double default_candidates(const SynthConfig& config) {
  return static_cast<double>(config.sessions * 2 * strikes_listed(config));
}

// Refused for capital at every bar from 09:35 to before 15:45: 74 attempts a day.
double refused_candidates(const SynthConfig& config) {
  return static_cast<double>(config.sessions * 74 * 2 * strikes_listed(config));
}

}  // namespace
}  // namespace kestrune

int main(int argc, char** argv) {
  using namespace kestrune;
  benchmark::Initialize(&argc, argv);

  const SynthConfig default_config;
  const SynthConfig year = year_config();
  const std::vector<ChainSnapshot> default_market = generate_synthetic_market(default_config);
  const std::vector<ChainSnapshot> year_market = generate_synthetic_market(year);
  const std::vector<ChainSnapshot> default_shuffled = shuffled(default_market);

  const StrategySpec strategy = default_strategy_spec();
  StrategySpec not_opened = strategy;
  not_opened.entry.dte = 10;
  StrategySpec percent = strategy;
  percent.sizing = {SizingMode::percent_of_capital, 0, 10};
  StrategySpec refused = strategy;
  refused.config.starting_capital = 1000;

  benchmark::RegisterBenchmark("generate/default", generate, default_config, 4)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("generate/year", generate, year, 3)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("plain_pass/default", plain, std::cref(default_market))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("plain_pass/year", plain, std::cref(year_market))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("backtest/default_strategy/default", backtest,
                               std::cref(default_market), strategy,
                               default_candidates(default_config))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("backtest/default_strategy/default_shuffled", backtest,
                               std::cref(default_shuffled), strategy,
                               default_candidates(default_config))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("backtest/percent_of_capital_10/year", backtest,
                               std::cref(year_market), percent, default_candidates(year))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("backtest/default_strategy/year", backtest, std::cref(year_market),
                               strategy, default_candidates(year))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("backtest/every_bar_not_opened/year", backtest,
                               std::cref(year_market), not_opened, 0.0)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("backtest/every_bar_refused/year", backtest, std::cref(year_market),
                               refused, refused_candidates(year))
      ->Unit(benchmark::kMillisecond);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
