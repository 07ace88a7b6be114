#pragma once
// How the Databento sources serve a chain window: one-minute bars with every expiry up to ten
// years out, so that a cached day answers any later interval or horizon.

#include "engine/chain_request.hpp"

namespace kestrune {

inline constexpr std::uint32_t kDatabentoServedMaxDte = 3660;

// A copy with `interval_minutes` 1 and `max_dte` 3660; every other member unchanged.
inline ChainRequest databento_served_request(ChainRequest request) {
  request.interval_minutes = 1;
  request.max_dte = kDatabentoServedMaxDte;
  return request;
}

}  // namespace kestrune
