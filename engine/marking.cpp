/*
 * Decides when legs settle and values a position's legs at a bar. Expired legs are valued at
 * intrinsic value and live ones at the closing side of a hinted quote lookup; the whole mark fails
 * when any live leg lacks a quote.
 */
#include "engine/marking.hpp"

#include <algorithm>

#include "engine/fill.hpp"
#include "engine/pricing.hpp"
#include "engine/quote_lookup.hpp"

namespace kestrune {
namespace {

// 16:00 as minutes after midnight, the PM settlement cutoff.
constexpr std::uint16_t close_minute = 960;

}  // namespace

bool leg_expired(std::int32_t expiry, Settlement settlement, const BarContext& bar) {
  const std::int32_t day = bar.snapshot.day;
  if (settlement == Settlement::am) return expiry <= day;
  if (expiry != day) return expiry < day;
  // A PM leg on its expiry day stays live only while a later bar of that same day follows and the
  // time is before 16:00.
  return !(bar.has_next && bar.snapshot.minute < close_minute && bar.next_day == expiry);
}

bool position_must_expire(std::span<const PositionLeg> legs, Settlement settlement,
                          const BarContext& bar) {
  return std::any_of(legs.begin(), legs.end(), [&](const PositionLeg& leg) {
    return leg_expired(leg.expiry, settlement, bar);
  });
}

double settlement_price(const PositionLeg& leg, const BarContext& bar) {
  const double spot = leg.expiry < bar.snapshot.day ? bar.settle_spot : bar.snapshot.spot;
  return intrinsic_value(leg.option_type, spot, leg.strike);
}

std::optional<MarkResult> mark_position(std::span<const PositionLeg> legs,
                                        std::span<std::size_t> quote_hints, double slippage,
                                        Settlement settlement, const BarContext& bar) {
  const std::size_t count = std::min(legs.size(), quote_hints.size());
  MarkResult mark;
  mark.prices.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const PositionLeg& leg = legs[i];
    if (leg_expired(leg.expiry, settlement, bar)) {
      mark.prices.push_back(settlement_price(leg, bar));
      continue;
    }
    const auto quote =
        quote_lookup(leg.expiry, leg.option_type, leg.strike, quote_hints[i], bar.snapshot);
    // Returning here leaves the hints of later legs unchanged.
    if (!quote) return std::nullopt;
    mark.prices.push_back(mark_price(*quote, leg.side, slippage));
    // Only quoted legs add contracts, so settled legs pay no exit commission.
    mark.live_contracts += leg.quantity;
  }
  return mark;
}

}  // namespace kestrune
