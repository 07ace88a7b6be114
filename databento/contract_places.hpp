#pragma once
// The places of a day's contracts in their (expiry, strike) list, found from a snapshot quote's
// expiry and strike: quotes are kept as they will stand in their snapshot, and the parity price
// of their minute groups them by contract.

#include <cstdint>
#include <span>
#include <vector>

#include "databento/parity_prices.hpp"

namespace kestrune {

// A hash table with open addressing, built once a day and looked up once per kept quote.
class ContractPlaces {
 public:
  ContractPlaces() = default;
  // `contracts` are distinct.
  explicit ContractPlaces(std::span<const ContractKey> contracts);
  // The place of a listed contract; a strike is matched by its bits, as quotes copy it.
  std::uint32_t find(std::int32_t expiry, double strike) const;

 private:
  struct Slot {
    double strike = 0;
    std::int32_t expiry = 0;
    std::uint32_t place = 0;  // plus one; 0 marks an empty slot
  };
  std::size_t slot_of(std::int32_t expiry, double strike) const;

  std::vector<Slot> slots_;
  unsigned shift_ = 64;
};

}  // namespace kestrune
