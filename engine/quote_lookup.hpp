#pragma once
// Finding an open leg's contract again in a later bar, and counting time to expiry.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/chain.hpp"

namespace kestrune {

// The quote of the contract (expiry, option_type, strike) in `snapshot`. The quote at `hint` is
// tried first; a scan that finds the contract elsewhere stores its index in `hint`.
std::optional<OptionQuote> quote_lookup(std::int32_t expiry, OptionType option_type, double strike,
                                        std::size_t& hint, const ChainSnapshot& snapshot);

// Years from (day, minute) to 16:00 of `expiry` in a 365-day year; negative after it.
double time_to_expiry(std::int32_t expiry, std::int32_t day, std::uint16_t minute);

}  // namespace kestrune
