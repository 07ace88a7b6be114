/*
 * Values an open position: each leg's price is scaled by quantity and contract multiplier, added
 * when the leg is long and subtracted when it is short.
 */
#include "engine/position.hpp"

#include <algorithm>

namespace kestrune {

double side_sign(Side side) {
  return side == Side::long_ ? 1.0 : -1.0;
}

double legs_value(std::span<const PositionLeg> legs, std::span<const double> prices,
                  double contract_multiplier) {
  const std::size_t count = std::min(legs.size(), prices.size());
  double value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // For example, a short leg of 2 at 1.5 with multiplier 100 adds -300.
    value += side_sign(legs[i].side) * legs[i].quantity * contract_multiplier * prices[i];
  }
  return value;
}

}  // namespace kestrune
