#pragma once
// Valuing an open position at a bar: each leg at the side it would be closed at, or settled at
// its intrinsic value once it has expired.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/chain.hpp"
#include "engine/position.hpp"
#include "engine/strategy.hpp"

namespace kestrune {

// The bar a position meets, with what the loop knows around it: whether another snapshot
// follows and its day, and the spot that settles legs whose expiry day passed without a bar
// (the last spot of the previous trading day in the list).
struct BarContext {
  const ChainSnapshot& snapshot;
  bool has_next = false;
  std::int32_t next_day = 0;
  double settle_spot = 0;
};

struct MarkResult {
  std::vector<double> prices;  // one per leg, in leg order
  // The quantities of the legs priced from a quote; settled legs pay no exit commission.
  std::uint64_t live_contracts = 0;
};

// AM legs settle at the first bar of their expiry day; PM legs at its last bar in the list, or
// its first bar at or after 16:00, whichever comes first.
bool leg_expired(std::int32_t expiry, Settlement settlement, const BarContext& bar);

bool position_must_expire(std::span<const PositionLeg> legs, Settlement settlement,
                          const BarContext& bar);

// Intrinsic value at the settle spot when the expiry lies before the bar's day, else at the
// bar's spot.
double settlement_price(const PositionLeg& leg, const BarContext& bar);

// None when a leg that has not expired has no quote in the bar. Hints of the legs looked up
// before that stay updated.
std::optional<MarkResult> mark_position(std::span<const PositionLeg> legs,
                                        std::span<std::size_t> quote_hints, double slippage,
                                        Settlement settlement, const BarContext& bar);

}  // namespace kestrune
