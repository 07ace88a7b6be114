#include "engine/quote_deltas.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/parallel_points.hpp"
#include "engine/quote_lookup.hpp"
#include "engine/synth.hpp"

namespace kestrune {
namespace {

std::optional<std::uint64_t> bits(std::optional<double> delta) {
  if (!delta) return std::nullopt;
  return std::bit_cast<std::uint64_t>(*delta);
}

double years_left(const OptionQuote& quote, const ChainSnapshot& snapshot) {
  return std::fmax(time_to_expiry(quote.expiry, snapshot.day, snapshot.minute), 0.0);
}

// Every worker asks for every quote of a stretch of bars, so slots are solved and read
// concurrently; each answer must equal a lone solve to the bit.
TEST(QuoteDeltas, SameBitsAsALoneSolveWhenFilledConcurrently) {
  SynthConfig config;
  config.sessions = 2;
  const std::vector<ChainSnapshot> market = generate_synthetic_market(config);
  const QuoteDeltas deltas(market);
  std::vector<std::uint64_t> mismatches(8, 0);
  std::uint64_t solved_none = 0;
  for (const ChainSnapshot& snapshot : market) {
    for (const OptionQuote& quote : snapshot.quotes) {
      const double years = years_left(quote, snapshot);
      if (years > 0 && !quote_delta(quote, snapshot, years)) ++solved_none;
    }
  }
  parallel_points(8 * market.size(), 0, [&](std::uint64_t point) {
    const ChainSnapshot& snapshot = market[point % market.size()];
    for (const OptionQuote& quote : snapshot.quotes) {
      const double years = years_left(quote, snapshot);
      if (years == 0) continue;
      if (bits(deltas.delta(snapshot, quote, years)) != bits(quote_delta(quote, snapshot, years))) {
        mismatches[point % 8] += 1;
      }
    }
    return true;
  });
  for (std::uint64_t count : mismatches) EXPECT_EQ(count, 0u);
  // The market holds quotes with and without a fitting volatility, so both kinds are kept.
  EXPECT_GT(solved_none, 0u);
}

// Workers solve whole groups of the same bars at once, as the runs of a sweep do at the same
// bar; every group's deltas must then read as a lone solve gives them.
TEST(QuoteDeltas, GroupsSolvedConcurrentlyReadAsLoneSolves) {
  SynthConfig config;
  config.sessions = 2;
  const std::vector<ChainSnapshot> market = generate_synthetic_market(config);
  const QuoteDeltas deltas(market);
  std::vector<std::uint64_t> mismatches(8, 0);
  parallel_points(8 * market.size(), 0, [&](std::uint64_t point) {
    const ChainSnapshot& snapshot = market[point % market.size()];
    for (const OptionQuote& group : snapshot.quotes) {
      const double years = years_left(group, snapshot);
      if (years > 0) deltas.solve_group(snapshot, group.expiry, group.right, years);
    }
    for (const OptionQuote& quote : snapshot.quotes) {
      const double years = years_left(quote, snapshot);
      if (years == 0) continue;
      if (bits(deltas.delta(snapshot, quote, years)) != bits(quote_delta(quote, snapshot, years))) {
        mismatches[point % 8] += 1;
      }
    }
    return true;
  });
  for (std::uint64_t count : mismatches) EXPECT_EQ(count, 0u);
}

// Past the budget nothing is kept, and every quote is still answered.
TEST(QuoteDeltas, BeyondTheBudgetQuotesAreSolvedWithoutKeeping) {
  const std::vector<ChainSnapshot> market = generate_synthetic_market(SynthConfig{});
  const std::size_t two_rows = market[0].quotes.size() + market[1].quotes.size();
  const QuoteDeltas deltas(market, two_rows);
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{500}}) {
    const ChainSnapshot& snapshot = market[i];
    const OptionQuote& quote = snapshot.quotes[snapshot.quotes.size() / 2];
    const double years = years_left(quote, snapshot);
    deltas.solve_group(snapshot, quote.expiry, quote.right, years);
    EXPECT_EQ(bits(deltas.delta(snapshot, quote, years)), bits(quote_delta(quote, snapshot, years)))
        << "snapshot " << i;
  }
}

TEST(QuoteDeltas, SnapshotOfAnotherListIsSolvedAlone) {
  const std::vector<ChainSnapshot> market = generate_synthetic_market(SynthConfig{});
  const std::vector<ChainSnapshot> copy = market;
  const QuoteDeltas deltas(std::span<const ChainSnapshot>(market).subspan(0, 10));
  for (const ChainSnapshot* snapshot : {&copy[3], &market[10], &market[200]}) {
    const OptionQuote& quote = snapshot->quotes[snapshot->quotes.size() / 2];
    const double years = years_left(quote, *snapshot);
    EXPECT_EQ(bits(deltas.delta(*snapshot, quote, years)),
              bits(quote_delta(quote, *snapshot, years)));
  }
}

}  // namespace
}  // namespace kestrune
