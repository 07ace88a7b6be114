#include <gtest/gtest.h>

#include <future>

#include "app/chain_loader.hpp"
#include "app/tests/loader_fixture.hpp"
#include "app/tests/scripted_fetcher.hpp"

namespace kestrune {
namespace {

using testing::chain_request;
using testing::FetchGate;
using testing::kJan8;
using testing::market;
using testing::ScriptedFetcher;

class TwoLoads : public testing::LoaderTest {};

// The first load is one batch, held at its gate; the second waits for the load lock meanwhile.
TEST_F(TwoLoads, TheSecondWaitsForTheFirstAndFindsEveryDayCached) {
  const ChainRequest request = chain_request(kJan8, kJan8 + 2);
  FetchGate gate;
  ScriptedFetcher first(market(kJan8, 3));
  first.parallel = 3;
  first.scripts[kJan8 + 1].gate = &gate;
  ScriptedFetcher second(market(kJan8, 3));

  auto first_load = std::async(std::launch::async, [&] { return load(request, &first); });
  gate.wait_until_reached();
  auto second_load = std::async(std::launch::async, [&] { return load(request, &second); });
  // Set while the first holds the lock: too late for the first, cleared by the second.
  cancel_flag = true;
  gate.open();

  auto first_loaded = first_load.get();
  auto second_loaded = second_load.get();
  ASSERT_TRUE(first_loaded.has_value());
  ASSERT_TRUE(second_loaded.has_value());
  EXPECT_EQ(first_loaded->report.days_pulled, 3u);
  EXPECT_EQ(second_loaded->report, (LoadReport{std::nullopt, 3, 0}));
  EXPECT_TRUE(second.calls().empty());
  EXPECT_EQ(second_loaded->snapshots, first_loaded->snapshots);
}

}  // namespace
}  // namespace kestrune
