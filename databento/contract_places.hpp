#pragma once
// The places of a day's contracts in their (expiry, strike) list, found from a snapshot quote's
// expiry and strike: quotes are kept as they will stand in their snapshot, and the parity price
// of their minute groups them by contract.

#include <cstdint>
#include <span>
#include <vector>

#include "databento/parity_prices.hpp"

namespace kestrune {

// A hash table with open addressing over the list, built once a day and asked once per kept
// quote.
class ContractPlaces {
 public:
  // `contracts` are distinct and outlive the table.
  explicit ContractPlaces(std::span<const ContractKey> contracts);
  // The place of a listed contract; a strike is matched by its bits, as quotes copy it. Quotes
  // often come in list order, so `hint` and the place after it are tried first.
  std::uint32_t find(std::int32_t expiry, double strike, std::uint32_t hint) const;

 private:
  bool listed_at(std::size_t place, std::int32_t expiry, double strike) const;
  std::size_t slot_of(std::int32_t expiry, double strike) const;

  std::span<const ContractKey> contracts_;
  std::vector<std::uint32_t> slots_;  // a place plus one; 0 marks an empty slot
  unsigned shift_ = 64;
};

}  // namespace kestrune
