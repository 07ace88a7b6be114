// Two days fetched at once through one fetcher, as the loader's day threads may do. Built into
// a program of its own for the thread sanitizer.

#include <gtest/gtest.h>

#include <thread>

#include "databento/tests/databento_test_support.hpp"

namespace kestrune {
namespace {

TEST(DatabentoConcurrentFetch, TwoDaysAtOnceOnOneFetcher) {
  FakeDatabentoServer server(small_market(kJan2, 2));
  RecordedWaits waits;
  const DatabentoFetcher fetcher = fetcher_for(server, waits);
  std::expected<std::vector<ChainSnapshot>, DatabentoError> first;
  std::expected<std::vector<ChainSnapshot>, DatabentoError> second;
  {
    std::jthread a([&] { first = fetcher.fetch(day_request(kJan2)); });
    std::jthread b([&] { second = fetcher.fetch(day_request(kJan2 + 1)); });
  }
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  ASSERT_FALSE(first->empty());
  ASSERT_FALSE(second->empty());
  EXPECT_EQ(first->front().day, kJan2);
  EXPECT_EQ(second->front().day, kJan2 + 1);
  EXPECT_EQ(*first, fetcher.fetch(day_request(kJan2)).value());
  EXPECT_EQ(server.service().requests().size(), 6u);
}

}  // namespace
}  // namespace kestrune
