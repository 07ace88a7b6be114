#pragma once
// The margin a position carries for its whole life.

#include <span>

#include "engine/position.hpp"
#include "engine/strategy.hpp"

namespace kestrune {

struct SideRequirement {
  double requirement = 0;
  double premium = 0;
  friend bool operator==(const SideRequirement&, const SideRequirement&) = default;
};

// Requirement of the uncovered short legs of one right and the premium they were sold for;
// long legs of the same right cover short ones contract for contract.
SideRequirement side_requirement(std::span<const PositionLeg> legs, OptionType right, double spot,
                                 double contract_multiplier, MarginModel model);

// The most the legs can lose at settlement, commissions aside, over the settlement prices
// `settlements`; never below 0.
double worst_settlement_loss(std::span<const PositionLeg> legs, double entry_value,
                             double contract_multiplier, std::span<const double> settlements);

double position_margin(std::span<const PositionLeg> legs, double entry_value, double spot,
                       double contract_multiplier, MarginModel model);

}  // namespace kestrune
