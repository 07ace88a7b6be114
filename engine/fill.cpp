/*
 * Prices a leg off its quote: the mid, moved against the trader by a slippage share of the half
 * spread, with the price of a sale floored at zero.
 */
#include "engine/fill.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

double mid_price(const OptionQuote& quote) {
  return (quote.bid + quote.ask) * 0.5;
}

double half_spread(const OptionQuote& quote, double slippage) {
  return std::fmax((quote.ask - quote.bid) * 0.5, 0.0) * std::clamp(slippage, 0.0, 1.0);
}

double fill_price(const OptionQuote& quote, Side side, double slippage) {
  const double half = half_spread(quote, slippage);
  const double mid = mid_price(quote);
  // With bid 1.00, ask 1.20 and slippage 0.5, half is 0.05, so a long buys at 1.15.
  if (side == Side::long_) return mid + half;
  return std::fmax(mid - half, 0.0);
}

double mark_price(const OptionQuote& quote, Side side, double slippage) {
  const double half = half_spread(quote, slippage);
  const double mid = mid_price(quote);
  if (side == Side::long_) return std::fmax(mid - half, 0.0);
  return mid + half;
}

}  // namespace kestrune
