#include "databento/contract_places.hpp"

#include <algorithm>
#include <bit>

namespace kestrune {

ContractPlaces::ContractPlaces(std::span<const ContractKey> contracts) : contracts_(contracts) {
  const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, 2 * contracts.size()));
  slots_.resize(capacity);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
  for (std::size_t place = 0; place < contracts.size(); ++place) {
    std::size_t at = slot_of(contracts[place].expiry, contracts[place].strike);
    while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = static_cast<std::uint32_t>(place + 1);
  }
}

bool ContractPlaces::listed_at(std::size_t place, std::int32_t expiry, double strike) const {
  return place < contracts_.size() && contracts_[place].expiry == expiry &&
         std::bit_cast<std::uint64_t>(contracts_[place].strike) ==
             std::bit_cast<std::uint64_t>(strike);
}

std::size_t ContractPlaces::slot_of(std::int32_t expiry, double strike) const {
  const std::uint64_t key = std::bit_cast<std::uint64_t>(strike) ^
                            static_cast<std::uint64_t>(static_cast<std::uint32_t>(expiry)) << 7;
  // Fibonacci hashing spreads the strikes' low-entropy bits into the top ones.
  return static_cast<std::size_t>(((key ^ key >> 29) * 0x9E3779B97F4A7C15ull) >> shift_);
}

std::uint32_t ContractPlaces::find(std::int32_t expiry, double strike, std::uint32_t hint) const {
  if (listed_at(hint, expiry, strike)) return hint;
  if (listed_at(hint + std::size_t{1}, expiry, strike)) return hint + 1;
  for (std::size_t at = slot_of(expiry, strike);; at = (at + 1) & (slots_.size() - 1)) {
    const std::uint32_t slot = slots_[at];
    if (slot != 0 && listed_at(slot - 1, expiry, strike)) return slot - 1;
  }
}

}  // namespace kestrune
