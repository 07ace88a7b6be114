// A run on the loaded chain keeps the snapshots it started with while loads replace the chain.
// Built into its own program as well, which the tsan preset runs under ThreadSanitizer.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/loaded_runs.hpp"
#include "app/tests/fake_host.hpp"
#include "engine/backtest.hpp"
#include "engine/default_strategy.hpp"
#include "engine/result_json.hpp"
#include "engine/strategy_json.hpp"
#include "engine/synth.hpp"
#include "json/parse.hpp"

namespace kestrune {
namespace {

// The seed chooses which three-session synthetic market is generated.
std::vector<ChainSnapshot> market(std::uint64_t seed) {
  SynthConfig config;
  config.sessions = 3;
  config.strikes_each_side = 6;
  config.seed = seed;
  return generate_synthetic_market(config);
}

StrategySpec strategy() {
  StrategySpec spec = default_strategy_spec();
  spec.underlying = "SPX";
  return spec;
}

// Runs the default strategy directly on the given snapshots. If the run fails, it records the
// failure and returns an empty string.
std::string expected_on(const std::vector<ChainSnapshot>& snapshots) {
  auto result = run_backtest(strategy(), strategy().config, snapshots);
  EXPECT_TRUE(result.has_value());
  return result ? backtest_result_json(*result) : std::string();
}

TEST(LoadedRunSwap, ARunFinishesOnTheSnapshotsItStartedWith) {
  auto state = make_app_state("/nonexistent");
  state->current_chain.replace(make_loaded_chain("SPXW", "SPX", market(1), {}));
  auto run = check_loaded_underlying(*state, "SPX");
  ASSERT_TRUE(run.has_value());
  // The weak pointer observes the first chain's snapshots without keeping them alive.
  std::weak_ptr<const std::vector<ChainSnapshot>> old_snapshots = run->snapshots;

  BlockingPool pool;
  auto result = pool.run([run = std::move(*run)] { return loaded_backtest_task(strategy(), run); });
  // Four replacements happen while the run is in flight, and only the run's own pointer keeps the
  // seed-1 market alive.
  for (std::uint64_t seed = 2; seed < 6; ++seed) {
    state->current_chain.replace(make_loaded_chain("SPXW", "SPX", market(seed), {}));
  }
  auto answer = result.get();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(backtest_result_json(*answer), expected_on(market(1)));
  EXPECT_TRUE(old_snapshots.expired());  // freed once the run let go
}

TEST(LoadedRunSwap, RunsRacingLoadsAnswerOnOneWholeChain) {
  testing::FakeHost host;
  const std::string on_first = expected_on(market(1));
  const std::string on_second = expected_on(market(2));
  host.state().current_chain.replace(make_loaded_chain("SPXW", "SPX", market(1), {}));
  std::string spec;
  strategy_spec_json(strategy(), spec);
  const json::Value args = *json::parse(R"({"spec":)" + spec + "}");

  std::vector<std::uint64_t> calls;
  // Each delivered run is followed by a swap alternating markets 2, 1, 2, 1, so runs race the
  // swaps. Every answer must match a run on one whole market.
  for (int i = 0; i < 4; ++i) {
    calls.push_back(host.deliver("run_loaded_backtest", args));
    host.state().current_chain.replace(make_loaded_chain("SPXW", "SPX", market(2 - i % 2), {}));
  }
  for (std::uint64_t call : calls) {
    testing::Reply reply = host.wait(call);
    ASSERT_TRUE(reply.ok);
    EXPECT_TRUE(reply.text == on_first || reply.text == on_second);
  }
}

}  // namespace
}  // namespace kestrune
