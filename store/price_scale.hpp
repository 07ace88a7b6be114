#pragma once
// Bid and ask prices are stored as integers of 1/100, 1/1000 or 1/10000 when every price of the
// day is exact at that scale, else as doubles.

#include <cstdint>
#include <optional>
#include <span>

#include "engine/chain.hpp"

namespace kestrune {

// round(p × scale), halves away from zero, fits 32 bits and divides back to p exactly. NaN and
// infinities never pass.
bool price_passes(double price, std::int32_t scale);

// The first of 100, 1000, 10000 at which every bid and ask of the snapshots passes (100 for no
// quotes), or nothing when none does.
std::optional<std::int32_t> choose_price_scale(std::span<const ChainSnapshot* const> snapshots);

// The stored bid: round(p × scale); only for a price that passes.
std::int32_t scaled_price(double price, std::int32_t scale);
// The stored ask: round(ask × scale) − round(bid × scale), wrapping in 32 bits, so that the
// reader's wrapping sum of the stored bid and ask gives round(ask × scale) back.
std::int32_t scaled_spread(double bid, double ask, std::int32_t scale);

}  // namespace kestrune
