#pragma once
// Half-spread prices: what a leg is bought or sold at when opened, and what it is worth when
// marked for closing.

#include "engine/chain.hpp"

namespace kestrune {

double mid_price(const OptionQuote& quote);

// max((ask - bid) / 2, 0) times the slippage clamped into [0, 1].
double half_spread(const OptionQuote& quote, double slippage);

// Opening: a long leg buys at mid + half, a short leg sells at max(mid - half, 0).
double fill_price(const OptionQuote& quote, Side side, double slippage);

// Closing: a long leg is worth max(mid - half, 0), a short leg costs mid + half.
double mark_price(const OptionQuote& quote, Side side, double slippage);

}  // namespace kestrune
