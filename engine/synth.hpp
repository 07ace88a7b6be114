#pragma once
// The generated market: a weekday calendar, a random spot path with overnight gaps, a daily
// strike grid and short expiries quoted at one flat implied volatility.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "engine/chain.hpp"
#include "engine/synth_config.hpp"

namespace kestrune {

// A 64-bit linear congruential generator (Knuth's MMIX constants) with Box-Muller normals.
struct SynthRandom {
  std::uint64_t state = 0;

  // The top 53 bits of the next state, in [0, 1).
  double uniform();
  // The cosine branch only: every normal consumes exactly two uniforms.
  double normal();
};

// Snapshots in time order. Same configuration, same market, to the bit, whatever max_workers
// says: the random draws are taken in order on the caller's thread and only the pricing of the
// bars' quotes is shared out (max_workers 0: every core).
std::vector<ChainSnapshot> generate_synthetic_market(const SynthConfig& config,
                                                     std::size_t max_workers = 0);

// The largest market a request may ask for, in quotes and equally in snapshots; the refusal
// text names it.
inline constexpr std::uint64_t max_synthetic_market_size = 50'000'000;

struct SyntheticMarketSize {
  std::uint64_t snapshots = 0;
  std::uint64_t quotes = 0;  // an upper bound: strikes at or below 0 are not listed
};

// The size the configuration asks for, or an error text when it passes the limit (or 64 bits).
std::expected<SyntheticMarketSize, std::string> synthetic_market_size(const SynthConfig& config);

}  // namespace kestrune
