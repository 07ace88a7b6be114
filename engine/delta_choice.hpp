#pragma once
// Choosing a leg's quote by delta without solving every candidate's implied volatility. A
// candidate whose delta provably lies farther from the target than a solved candidate's cannot
// win, so only the contenders are solved; the choice is the one solving every candidate gives.

#include <span>

#include "engine/chain.hpp"

namespace kestrune {

// `candidates` are the quotes of one expiry and right at `snapshot`, in list order, and
// years_to_expiry their time to expiry (above 0). The answer is the first candidate with the
// smallest | |delta| - |target| |, each delta from the volatility its mid implies, passing over
// candidates without one; null when no candidate has one.
const OptionQuote* choose_by_delta(std::span<const OptionQuote* const> candidates,
                                   const ChainSnapshot& snapshot, double years_to_expiry,
                                   double target);

}  // namespace kestrune
