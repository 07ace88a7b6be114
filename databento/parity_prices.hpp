#pragma once
// The underlying's price of each minute of a day, implied by put-call parity from the option
// mids of that minute (the service is not asked for the underlying).
//
// Per minute, among the contracts quoted with both a call mid and a put mid (a quote with
// ask > 0 gives mid = (ask + max(bid, 0)) / 2; a later quote of the same side replaces it),
// take the earliest expiry, then the smallest |C - P|, then the lowest strike; the price is
// e^(q t) (K e^(-r t) + C - P), t in years to 16:00 of the expiry day, kept when finite and
// above 0.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/chain.hpp"

namespace kestrune {

// One contract of a day, as (expiry, strike); a day's contracts are listed in ascending order
// and quotes name them by their place in that list.
struct ContractKey {
  std::int32_t expiry = 0;
  double strike = 0;
  friend auto operator<=>(const ContractKey&, const ContractKey&) = default;
};

// The price of one minute of `date`, from that minute's quotes in arrival order;
// `contract_of[i]` is the place of `quotes[i]`'s contract. None when no contract has both mids
// or the price is not finite and above 0.
std::optional<double> minute_parity_price(std::int32_t date, std::uint16_t minute,
                                          std::span<const ContractKey> contracts,
                                          std::span<const OptionQuote> quotes,
                                          std::span<const std::uint32_t> contract_of, double rate,
                                          double dividend_yield);

}  // namespace kestrune
