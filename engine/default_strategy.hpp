#pragma once
// The strategy the program ships with: a same-day iron condor on the synthetic underlying.

#include "engine/strategy.hpp"

namespace kestrune {

// A new value on every call; the caller owns it.
StrategySpec default_strategy_spec();

}  // namespace kestrune
