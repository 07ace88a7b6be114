// bs_price, option_greeks and implied_vol against QuantLib's BlackCalculator and
// blackFormulaImpliedStdDev on the same inputs in the same run. Each benchmark walks one input
// set per iteration; items/s is calls per second.
//
//   build/release/bench/pricing_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cmath>
#include <ql/pricingengines/blackcalculator.hpp>
#include <ql/pricingengines/blackformula.hpp>
#include <vector>

#include "engine/pricing.hpp"
#include "engine/quote_lookup.hpp"

namespace kestrune {
namespace {

// One option's inputs. market_price is zero until with_market sets it.
struct Input {
  OptionType type;
  double spot;
  double strike;
  double years;
  double sigma;
  double rate;
  double yield;
  double market_price;
};

QuantLib::Option::Type ql_type(OptionType type) {
  return type == OptionType::call ? QuantLib::Option::Call : QuantLib::Option::Put;
}

// Forward is spot times e^((rate - yield) years). For example, 100 · e^((0.04 - 0.01) · 0.25) ≈
// 100.75.
double forward_of(const Input& in) {
  return in.spot * std::exp((in.rate - in.yield) * in.years);
}

// BlackCalculator takes the standard deviation sigma √years and the discount e^(-rate years). For
// example, 0.2 · √0.25 = 0.1.
QuantLib::BlackCalculator calculator(const Input& in) {
  return QuantLib::BlackCalculator(ql_type(in.type), in.strike, forward_of(in),
                                   in.sigma * std::sqrt(in.years), std::exp(-in.rate * in.years));
}

// Market prices come from QuantLib's exact formula so that both solvers get prices they accept.
Input with_market(Input in, double market_sigma, double scale, double add) {
  // The price comes from market_sigma and is then scaled and shifted. in.sigma is left as it was,
  // so the market price can imply a different volatility.
  Input at_market = in;
  at_market.sigma = market_sigma;
  in.market_price = calculator(at_market).value() * scale + add;
  return in;
}

std::vector<Input> near_the_money() {
  std::vector<Input> inputs;
  // Strikes 90 to 110 in steps of 1 give 21 strikes. With two types that makes 42 inputs, each
  // priced 1 % above the 0.2-vol price plus 0.01.
  for (double strike = 90; strike <= 110; strike += 1) {
    for (const OptionType type : {OptionType::call, OptionType::put}) {
      inputs.push_back(with_market({type, 100, strike, 0.25, 0.2, 0.04, 0.01, 0}, 0.2, 1.01, 0.01));
    }
  }
  return inputs;
}

// Spot 5000, strikes 4500 to 5500 every 5, every 5-minute bar of one expiry day.
std::vector<Input> zero_dte_chain() {
  std::vector<Input> inputs;
  // Minutes 570 to 955 in steps of 5 make 78 bars. With 201 strikes and two types that is at most
  // 31,356 inputs.
  for (std::uint16_t minute = 570; minute < 960; minute += 5) {
    const double years = time_to_expiry(0, 0, minute);
    for (double strike = 4500; strike <= 5500; strike += 5) {
      for (const OptionType type : {OptionType::call, OptionType::put}) {
        const Input in{type, 5000, strike, years, 0.15, 0.05, 0.0, 0};
        const Input priced = with_market(in, 0.15, 1.01, 0.01);
        // Only positive prices are kept. A NaN price also fails this test and is dropped.
        if (priced.market_price > 0) inputs.push_back(priced);
      }
    }
  }
  return inputs;
}

// One day out, strikes so far away that Newton hands over to bisection at once.
std::vector<Input> deep_out_of_the_money() {
  std::vector<Input> inputs;
  // 4000 to 4300 by 25 gives 13 puts, and 5700 to 6000 gives 13 calls. They are priced at vol 1.0,
  // while sigma stays 0.15.
  for (double strike = 4000; strike <= 4300; strike += 25) {
    inputs.push_back(
        with_market({OptionType::put, 5000, strike, 1.0 / 365, 0.15, 0.05, 0, 0}, 1.0, 1, 0));
  }
  for (double strike = 5700; strike <= 6000; strike += 25) {
    inputs.push_back(
        with_market({OptionType::call, 5000, strike, 1.0 / 365, 0.15, 0.05, 0, 0}, 1.0, 1, 0));
  }
  return inputs;
}

// All three sets are built on the first call. state.range(0) picks one, from 0 to 2 as registered
// with DenseRange.
const std::vector<Input>& inputs_for(int set) {
  static const std::vector<Input> sets[] = {near_the_money(), zero_dte_chain(),
                                            deep_out_of_the_money()};
  return sets[set];
}

void label(benchmark::State& state, const std::vector<Input>& inputs) {
  static const char* names[] = {"near_the_money", "zero_dte_chain", "deep_otm"};
  state.SetLabel(names[state.range(0)]);
  // Items are iterations times set size, so items/s is calls per second, not iterations per
  // second.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs.size()));
}

void BM_bs_price(benchmark::State& state) {
  const auto& inputs = inputs_for(state.range(0));
  for (auto _ : state) {
    for (const Input& in : inputs) {
      benchmark::DoNotOptimize(
          bs_price(in.type, in.spot, in.strike, in.years, in.sigma, in.rate, in.yield));
    }
  }
  label(state, inputs);
}

void BM_quantlib_price(benchmark::State& state) {
  const auto& inputs = inputs_for(state.range(0));
  for (auto _ : state) {
    for (const Input& in : inputs) benchmark::DoNotOptimize(calculator(in).value());
  }
  label(state, inputs);
}

void BM_price_and_greeks(benchmark::State& state) {
  const auto& inputs = inputs_for(state.range(0));
  for (auto _ : state) {
    for (const Input& in : inputs) {
      benchmark::DoNotOptimize(
          bs_price(in.type, in.spot, in.strike, in.years, in.sigma, in.rate, in.yield));
      benchmark::DoNotOptimize(
          option_greeks(in.type, in.spot, in.strike, in.years, in.sigma, in.rate, in.yield));
    }
  }
  label(state, inputs);
}

void BM_quantlib_price_and_greeks(benchmark::State& state) {
  const auto& inputs = inputs_for(state.range(0));
  for (auto _ : state) {
    for (const Input& in : inputs) {
      // One calculator per input serves the value and all five greeks, so its setup is paid once
      // per input.
      const QuantLib::BlackCalculator ql = calculator(in);
      benchmark::DoNotOptimize(ql.value());
      benchmark::DoNotOptimize(ql.delta(in.spot));
      benchmark::DoNotOptimize(ql.gamma(in.spot));
      benchmark::DoNotOptimize(ql.theta(in.spot, in.years));
      benchmark::DoNotOptimize(ql.vega(in.years));
      benchmark::DoNotOptimize(ql.rho(in.years));
    }
  }
  label(state, inputs);
}

void BM_implied_vol(benchmark::State& state) {
  const auto& inputs = inputs_for(state.range(0));
  for (auto _ : state) {
    for (const Input& in : inputs) {
      benchmark::DoNotOptimize(
          implied_vol(in.type, in.market_price, in.spot, in.strike, in.years, in.rate, in.yield));
    }
  }
  label(state, inputs);
}

// QuantLib's accuracy is on the standard deviation; 1e-8 / sqrt(T) keeps it no looser than ours.
void BM_quantlib_implied_vol(benchmark::State& state) {
  const auto& inputs = inputs_for(state.range(0));
  // The count is summed over every iteration, so it grows with the iteration count. It is not a
  // count per set.
  std::int64_t failures = 0;
  for (auto _ : state) {
    for (const Input& in : inputs) {
      try {
        // The arguments are displacement 0, no initial guess, an accuracy of 1e-8 √T and at most
        // 100 evaluations. At T = 1/365 the accuracy is about 5.2e-10.
        benchmark::DoNotOptimize(QuantLib::blackFormulaImpliedStdDev(
            ql_type(in.type), in.strike, forward_of(in), in.market_price,
            std::exp(-in.rate * in.years), 0.0, QuantLib::Null<QuantLib::Real>(),
            1e-8 * std::sqrt(in.years), 100));
      } catch (const std::exception&) {
        // A failed solve is counted instead of stopping the benchmark, and the remaining inputs
        // still run.
        ++failures;
      }
    }
  }
  state.counters["failures"] = static_cast<double>(failures);
  label(state, inputs);
}

// DenseRange(0, 2) registers each benchmark three times, with arguments 0, 1 and 2.
BENCHMARK(BM_bs_price)->DenseRange(0, 2);
BENCHMARK(BM_quantlib_price)->DenseRange(0, 2);
BENCHMARK(BM_price_and_greeks)->DenseRange(0, 2);
BENCHMARK(BM_quantlib_price_and_greeks)->DenseRange(0, 2);
BENCHMARK(BM_implied_vol)->DenseRange(0, 2);
BENCHMARK(BM_quantlib_implied_vol)->DenseRange(0, 2);

}  // namespace
}  // namespace kestrune

// Defines main, which initializes the library and runs the registered benchmarks.
BENCHMARK_MAIN();
